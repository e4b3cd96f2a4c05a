// The page's worker: runs the engine (kvt-engine.js, built by scripts/web) on
// a thread of its own, so that the page keeps answering while it works. The
// user's files are read here in slices (File.slice), so a file larger than
// the page's memory is read all the same; the output goes to the page in
// chunks as it is made.
"use strict";
// The page that carries a patch starts this worker from a text that holds the
// engine and create_workers.js already. The create's scan workers run this
// script too (create_workers.js).
if (typeof createKvtEngine === "undefined") importScripts("kvt-engine.js", "create_workers.js");

// The engine asks for a mebibyte at a time; each read from a file takes
// `readBytes` at once and the engine's reads are served from it: every read
// of the browser's costs milliseconds whatever its size, so that larger ones
// read several times faster. The output goes to the page in pieces, copied
// once from the engine's memory into the piece sent: a read's buffer once
// the engine is done with it (its memory is the system's already, which a
// new buffer's is not until it is first written), or a new one of `outBytes`.
const readBytes = 32 << 20;
const outBytes = 4 << 20;
let files = new Map(); // name -> File, for the operation running
let handles = [];
let spare = []; // read buffers the engine is done with, at most two
let piece = null; // the output piece being filled, and the bytes in it
let pieceBytes = 0;
let lastProgress = 0;
let checkLines = null; // while kvt check runs: its lines
let scans = null; // while a create runs on scan workers: its chunks (create_workers.js)

function handOver() {
  if (pieceBytes === 0) return;
  const bytes = pieceBytes === piece.length ? piece : piece.subarray(0, pieceBytes);
  postMessage({ type: "out-data", bytes }, [piece.buffer]);
  piece = null;
  pieceBytes = 0;
}

// Appends n bytes of `bytes` (a view of the engine's memory), or n zeros
// when bytes is null.
function append(bytes, n) {
  for (let at = 0; at < n; ) {
    if (!piece) {
      const old = spare.pop();
      piece = old ? new Uint8Array(old) : new Uint8Array(outBytes);
    }
    const take = Math.min(n - at, piece.length - pieceBytes);
    if (bytes) piece.set(at === 0 && take === n ? bytes : bytes.subarray(at, at + take), pieceBytes);
    else piece.fill(0, pieceBytes, pieceBytes + take);
    pieceBytes += take;
    at += take;
    if (pieceBytes === piece.length) handOver();
  }
}

// The engine is done with a read's buffer: the output may have it.
function release(bytes) {
  if (bytes && bytes.length >= outBytes && spare.length < 2) spare.push(bytes.buffer);
}

const host = {
  inputOpen(path) {
    const file = files.get(path);
    if (!file) return -1;
    handles.push({ file, reader: new FileReaderSync(), start: 0, bytes: null });
    return handles.length - 1;
  },
  inputSize(handle) {
    return handles[handle].file.size;
  },
  // A view of n bytes at offset, valid until the next read; null when the
  // file cannot give them.
  inputRead(handle, offset, n) {
    const input = handles[handle], { file } = input;
    if (offset + n > file.size) return null;
    if (!input.bytes || offset < input.start || offset + n > input.start + input.bytes.length) {
      const end = Math.min(file.size, offset + Math.max(n, readBytes));
      release(input.bytes);
      input.bytes = null;
      try {
        input.bytes = new Uint8Array(input.reader.readAsArrayBuffer(file.slice(offset, end)));
      } catch (error) {
        return null; // the file changed or went away since it was chosen
      }
      input.start = offset;
      if (input.bytes.length !== end - offset) return null;
    }
    return input.bytes.subarray(offset - input.start, offset - input.start + n);
  },
  inputClose(handle) {
    release(handles[handle].bytes);
    handles[handle].bytes = null;
  },
  // Opened again by the same operation (an apply that starts over in
  // memory), the output starts anew: the page drops what it was given.
  outputOpen(path) {
    piece = null;
    pieceBytes = 0;
    postMessage({ type: "out-open", name: path });
    return true;
  },
  outputWrite(bytes) {
    append(bytes, bytes.length);
    return true;
  },
  outputZeros(n) {
    append(null, n);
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
    if (checkLines) checkLines.push(text);
    postMessage({ type: "log", text });
  },
  progress(done, total) {
    const now = Date.now();
    if (done < total && now - lastProgress < 100) return;
    lastProgress = now;
    postMessage({ type: "progress", done, total });
  },
  finish() {},
  nextScan() {
    return scans.next();
  },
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
      // buffer is the engine's memory as signed bytes: the same bytes unsigned.
      host.outputWrite(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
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

// The engine's WebAssembly is written into its script as a data: URL, which
// it would fetch where fetch exists: the worker asks for nothing (the carried
// page's policy allows no request at all), so the engine decodes it in place.
self.fetch = undefined;
const ready = createKvtEngine({
  kvtHost: host,
  print() {},
  printErr() {},
}).then((engine) => ({ engine, device: outputDevice(engine) }));

// The page that carries the patch `name` (a Blob), from the page's template:
// both go into the engine's memory, and the page it makes to the output.
function carriedPage(engine, name, patch, template, sizeA, sizeB) {
  const text = new TextEncoder().encode(template); // ASCII alone, as the site makes it
  const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(patch));
  const at = engine._malloc(text.length + bytes.length);
  if (!at) return 1;
  try {
    engine.HEAPU8.set(text, at);
    engine.HEAPU8.set(bytes, at + text.length);
    const types = ["number", "number", "number", "number", "string", "number", "number"];
    return engine.ccall("kvt_web_page", "number", types, [at, text.length, at + text.length, bytes.length, name, sizeA, sizeB]);
  } finally {
    engine._free(at);
  }
}

onmessage = async (event) => {
  const { engine, device } = await ready;
  const { op, names, inputs, bypass } = event.data;
  if (op === "scan-hello") return postMessage({ type: "scan-ready" });
  if (op === "scan") return scanChunk(engine, event.data);
  files = new Map(inputs.map((input) => [input.name, input.file]));
  handles = [];
  spare = [];
  lastProgress = 0;
  let code;
  if (op === "page") {
    piece = null;
    pieceBytes = 0;
    const { template, sizeA, sizeB } = event.data;
    code = carriedPage(engine, names[0], inputs[0].file, template, sizeA, sizeB);
    handOver();
    postMessage({ type: "done", code });
    return;
  }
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
    if (op === "create") {
      const [a, b] = [files.get(names[1]), files.get(names[2])];
      scans = a instanceof Blob && b instanceof Blob ? await scanOnWorkers(a, b, event.data.scanWorkers) : null;
      const types = ["string", "string", "string", "number"];
      code = await engine.ccall("kvt_web_create", "number", types, [...names, scans ? scans.length : 0], { async: true });
      scans = null;
    } else code = engine.ccall("kvt_web_apply", "number", ["string", "string", "string", "number"], [...names, bypass ? 1 : 0]);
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
