// The page's worker: runs the engine (kvt-engine.js, built by scripts/web) on
// a thread of its own, so that the page keeps answering while it works. The
// user's files are read here in slices (File.slice), so a file larger than
// the page's memory is read all the same; the output goes to the page in
// chunks as it is made.
"use strict";
importScripts("kvt-engine.js");

const chunkBytes = 1 << 20;
let files = new Map(); // name -> File, for the operation running
let handles = [];
let pending = []; // output bytes not yet handed to the page
let pendingBytes = 0;
let lastProgress = 0;
let checkLines = null; // while kvt check runs: its lines

function handOver() {
  if (pendingBytes === 0) return;
  const joined = new Uint8Array(pendingBytes);
  let at = 0;
  for (const piece of pending) {
    joined.set(piece, at);
    at += piece.length;
  }
  pending = [];
  pendingBytes = 0;
  postMessage({ type: "out-data", bytes: joined }, [joined.buffer]);
}

function append(bytes) {
  pending.push(bytes.slice());
  pendingBytes += bytes.length;
  if (pendingBytes >= chunkBytes) handOver();
}

const host = {
  inputOpen(path) {
    const file = files.get(path);
    if (!file) return -1;
    handles.push({ file, reader: new FileReaderSync() });
    return handles.length - 1;
  },
  inputSize(handle) {
    return handles[handle].file.size;
  },
  inputRead(handle, offset, n) {
    const { file, reader } = handles[handle];
    if (offset + n > file.size) return null;
    try {
      return new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + n)));
    } catch (error) {
      return null; // the file changed or went away since it was chosen
    }
  },
  inputClose() {},
  outputOpen(path) {
    pending = [];
    pendingBytes = 0;
    postMessage({ type: "out-open", name: path });
    return true;
  },
  outputWrite(bytes) {
    append(bytes);
    return true;
  },
  outputZeros(n) {
    for (let left = n; left > 0; left -= chunkBytes) append(new Uint8Array(Math.min(left, chunkBytes)));
    return true;
  },
  outputClose() {
    handOver();
    return true;
  },
  begin(title) {
    postMessage({ type: "begin", title });
  },
  log(text) {
    postMessage({ type: "log", text });
  },
  progress(done, total) {
    const now = Date.now();
    if (done < total && now - lastProgress < 100) return;
    lastProgress = now;
    postMessage({ type: "progress", done, total });
  },
  applied(sourceWasOriginal) {
    postMessage({ type: "applied", sourceWasOriginal });
  },
  finish() {},
};

// The create flow writes its patch through the C library: to a device node in
// the engine's file system whose writes come to the host's output.
function outputDevice(engine) {
  const FS = engine.FS;
  const device = FS.makedev(64, 0);
  FS.registerDevice(device, {
    open() {
      host.outputOpen("");
    },
    close() {
      host.outputClose();
    },
    read() {
      return 0;
    },
    write(stream, buffer, offset, length) {
      host.outputWrite(buffer.subarray(offset, offset + length));
      return length;
    },
    llseek(stream, offset) {
      return offset;
    },
  });
  FS.mkdir("/work");
  FS.chdir("/work");
  return device;
}

const ready = createKvtEngine({
  kvtHost: host,
  print(line) {
    if (checkLines) checkLines.push(line);
  },
  printErr() {},
}).then((engine) => ({ engine, device: outputDevice(engine) }));

onmessage = async (event) => {
  const { engine, device } = await ready;
  const { op, names, inputs, bypass } = event.data;
  files = new Map(inputs.map((input) => [input.name, input.file]));
  handles = [];
  lastProgress = 0;
  let code;
  if (op === "check") {
    checkLines = [];
    code = engine.ccall("kvt_web_check", "number", ["string", "string"], names);
    postMessage({ type: "check", lines: checkLines, code });
    checkLines = null;
    return;
  }
  // The output's name exists while the flow runs, as a device: it is
  // written directly, never staged beside itself.
  const output = names[op === "create" ? 0 : 2];
  engine.FS.mknod(output, 0o20666, device);
  try {
    if (op === "create") code = engine.ccall("kvt_web_create", "number", ["string", "string", "string"], names);
    else code = engine.ccall("kvt_web_apply", "number", ["string", "string", "string", "number"], [...names, bypass ? 1 : 0]);
  } finally {
    try {
      engine.FS.unlink(output);
    } catch (error) {
      // a create that failed removed it already
    }
  }
  handOver();
  postMessage({ type: "done", code });
};
