// The page's worker: runs the engine (kvt-engine.js, built by scripts/web) on
// a thread of its own, so that the page keeps answering while it works. The
// user's files are read here in slices (File.slice), so a file larger than
// the page's memory is read all the same; the output goes to the page in
// chunks as it is made.
"use strict";
// The page that carries a patch starts this worker from a text that holds the
// engine and create_workers.js already. The helper workers of the create and
// the apply, which the page starts, run this script too (create_workers.js).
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
let engineFS = null;
let engineModule = null;
const written = new Map(); // handle -> a file being written: its path, node and bytes
let lastWritten = 0;
let streamed = 0; // the bytes of the output streamed to the page

// The regular file or device of the engine's file system at path, or null.
function fileNode(path) {
  if (!path) return null;
  try {
    const { node } = engineFS.lookupPath(path);
    return engineFS.isFile(node.mode) || engineFS.isChrdev(node.mode) ? node : null;
  } catch (error) {
    return null;
  }
}

// The bytes of a file of the engine's file system: a File of a folder, an
// output gathered here, or bytes the engine wrote there itself (a patch of a
// set made beside the set).
function fileOf(path) {
  const node = fileNode(path);
  if (!node || !engineFS.isFile(node.mode)) return null;
  return node.kvtFile || new Blob([engineFS.readFile(path)]);
}

// The operation's output as the flows see it when they open it again: its
// bytes are the page's, so only its size is known here (the set's size that
// create logs); reading it fails.
function streamedOf(path) {
  const node = fileNode(path);
  return node && engineFS.isChrdev(node.mode) ? { size: streamed, slice: () => null } : null;
}

// Each piece becomes a Blob of its own, which the browser may keep on its
// disk: a folder's files need not fit the page's memory together.
function gather(output, bytes) {
  output.parts.push(new Blob([bytes]));
  output.size += bytes.length;
}

// --- Folders ----------------------------------------------------------------
// A folder the user chose is laid out in the engine's file system under
// /work/NAME, its folders as folders and each file as an empty file whose
// size is the user's file's and which keeps the File itself: the flows list
// and look at it as any folder, and their reads come to the File in slices.
// The folder an apply writes into is mirrored: each change the flows make in
// it (a file written whole, a move, a removal, a folder made or removed)
// goes to the page as a step, which the page carries out in the user's folder.
const mirror = {
  root: null, // "/work/NAME/" while an apply writes into NAME
  known: new Set(), // its files that the page has: the user's and those put
  inside(path) {
    if (!this.root) return null;
    const full = path.startsWith("/") ? path : "/work/" + path;
    return full.startsWith(this.root) ? full.slice(this.root.length) : null;
  },
  // A file the page never had (a temporary file made and removed unwritten)
  // is no step of the page's.
  step(kind, path) {
    const at = this.inside(path);
    if (at === null || (kind === "remove" && !this.known.delete(at))) return;
    postMessage({ type: "folder-step", kind, path: at });
  },
  put(path, blob) {
    const at = this.inside(path);
    if (at === null) return;
    this.known.add(at);
    postMessage({ type: "folder-step", kind: "put", path: at, blob });
  },
  move(from, to) {
    const at = this.inside(from), into = this.inside(to);
    if (at === null || into === null || !this.known.has(at)) return;
    this.known.delete(at);
    this.known.add(into);
    postMessage({ type: "folder-step", kind: "move", path: at, to: into });
  },
};

function removeTree(FS, path) {
  for (const name of FS.readdir(path)) {
    if (name === "." || name === "..") continue;
    const inner = `${path}/${name}`;
    if (FS.isDir(FS.lstat(inner).mode)) {
      removeTree(FS, inner);
      FS.rmdir(inner);
    } else FS.unlink(inner);
  }
}

// folder: { name, folders: [relative paths], files: [{ path, file }] }
function layOut(FS, folder) {
  const root = `/work/${folder.name}`;
  FS.mkdir(root);
  for (const inner of folder.folders) FS.mkdirTree(`${root}/${inner}`);
  for (const { path, file } of folder.files) {
    const at = `${root}/${path}`;
    FS.mkdirTree(at.slice(0, at.lastIndexOf("/")));
    FS.writeFile(at, new Uint8Array(0));
    const { node } = FS.lookupPath(at);
    node.kvtFile = file;
    node.usedBytes = file.size;
  }
}

// The flows' changes in the engine's file system, told to the mirror.
function watchChanges(FS) {
  const { rename, unlink, mkdir, rmdir } = FS;
  FS.rename = (from, to) => {
    rename(from, to);
    mirror.move(from, to);
  };
  FS.unlink = (path) => {
    unlink(path);
    mirror.step("remove", path);
  };
  FS.mkdir = (path, mode) => {
    const made = mkdir(path, mode);
    mirror.step("make-folder", path);
    return made;
  };
  FS.rmdir = (path) => {
    rmdir(path);
    mirror.step("remove-folder", path);
  };
}
let scans = null; // while a create runs on scan workers: its chunks (create_workers.js)
let reads = null; // while an apply's input is read on reader workers: its chunks
let lastRead = null; // the chunk the engine took last, copied into its memory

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
  streamed += n;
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
    const file = files.get(path) || fileOf(path) || streamedOf(path);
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
  // Handle 0 is the operation's output, streamed to the page: opened again
  // by the same operation (an apply that starts over in memory), it starts
  // anew and the page drops what it was given. Any other file (a file of a
  // folder, a set's patch made beside it) is gathered here and kept on its
  // node of the engine's file system, where the flows read it back.
  outputOpen(path) {
    const node = fileNode(path);
    if (!node || engineFS.isChrdev(node.mode)) {
      piece = null;
      pieceBytes = 0;
      streamed = 0;
      postMessage({ type: "out-open", name: path });
      return 0;
    }
    written.set(++lastWritten, { path, node, parts: [], size: 0 });
    return lastWritten;
  },
  outputWrite(handle, bytes) {
    if (handle === 0) append(bytes, bytes.length);
    else gather(written.get(handle), bytes);
    return true;
  },
  outputZeros(handle, n) {
    if (handle === 0) append(null, n);
    else gather(written.get(handle), new Uint8Array(n));
    return true;
  },
  outputClose(handle) {
    if (handle === 0) return handOver(), true;
    const output = written.get(handle);
    written.delete(handle);
    keepFile(output, new Blob(output.parts));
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
  // The engine copied the chunk before into its memory: its buffer, already
  // the system's, may take the output.
  nextInput() {
    release(lastRead && lastRead.bytes);
    return reads.next().then((chunk) => (lastRead = chunk));
  },
  // The next chunk kept here: its size and register. The apply copies
  // what it needs of its bytes (readKept); the clone it patches may take
  // the chunk itself into its output.
  nextInputKept() {
    // The clone holds the chunk before too, which a write may reach into.
    if (patching) flushKept(patching, patching.kept.length - 1);
    else release(lastRead && lastRead.bytes);
    return reads.next().then((chunk) => {
      lastRead = chunk;
      if (!chunk) return null;
      const reg = chunk.reg !== null ? chunk.reg : registerOf(engineModule, chunk.bytes);
      if (chunk.reg === null) releaseReadMemory(engineModule);
      if (patching) patching.kept.push({ start: keptStart, bytes: chunk.bytes, writes: [] });
      keptStart += chunk.bytes.length;
      return reg === null ? null : { size: chunk.bytes.length, reg };
    });
  },
  readKept(offset, n) {
    const bytes = lastRead && lastRead.bytes;
    return bytes && offset + n <= bytes.length ? bytes.subarray(offset, offset + n) : null;
  },
  // An output that starts as a clone of an input: the operation's output or
  // a file of a folder, as outputOpen takes them. Its size is set before
  // its writes, which come in order, each after the one before; any other
  // is refused, and the flows then write the output whole.
  cloneOpen(path, input) {
    const base = handles[input] && handles[input].file;
    const node = fileNode(path), streams = !node || engineFS.isChrdev(node.mode);
    // The operation's output is a clone of the chunks read ahead (without
    // them, the apply would read the file twice: for its checksum, then
    // under the changed blocks); a file of a folder, a clone of slices,
    // where they hold (a file the set copies costs nothing then).
    const fromChunks = reads && base === reads.file;
    if (!(base instanceof Blob) || !(fromChunks || (slicesKeepTheirBytes && !streams))) return -1;
    if (streams) {
      piece = null;
      pieceBytes = 0;
      postMessage({ type: "out-open", name: path });
    }
    const clone = { path, node, streams, base, sliced: slicesKeepTheirBytes, size: base.size, parts: [], at: 0, held: 0, failed: false, kept: [] };
    clones.set(++lastWritten, clone);
    // The apply's input read on reader workers comes in chunks kept here.
    if (fromChunks) {
      patching = clone;
      keptStart = 0;
    }
    return lastWritten;
  },
  cloneWrite(handle, offset, bytes) {
    const clone = clones.get(handle), end = offset + bytes.length, kept = clone.kept;
    if (clone.failed || offset < clone.at || end > clone.size) return !(clone.failed = true);
    const data = bytes.slice();
    // Before the chunks held (bytes the apply read from the file itself),
    // into them, and past them (zeros past the file's end): a write of the
    // changed blocks spans two chunks at most.
    const first = kept.length ? kept[0].start : end;
    const last = kept.length ? kept[kept.length - 1].start + kept[kept.length - 1].bytes.length : end;
    if (offset < first) {
      keepBase(clone, offset);
      take(clone, data.subarray(0, Math.min(end, first) - offset));
    }
    for (const chunk of kept) {
      const from = Math.max(offset, chunk.start), to = Math.min(end, chunk.start + chunk.bytes.length);
      if (from < to) chunk.writes.push({ offset: from, bytes: data.subarray(from - offset, to - offset) });
    }
    if (end > last) {
      flushKept(clone, kept.length);
      keepBase(clone, Math.max(offset, last));
      take(clone, data.subarray(Math.max(offset, last) - offset));
    }
    return true;
  },
  cloneSize(handle, size) {
    const clone = clones.get(handle);
    if (size < clone.at) return !(clone.failed = true);
    clone.size = size;
    return true;
  },
  cloneClose(handle) {
    const clone = clones.get(handle);
    clones.delete(handle);
    if (patching === clone) patching = null;
    flushKept(clone);
    keepBase(clone, clone.size);
    if (clone.failed) return false;
    const blob = new Blob(clone.parts);
    if (clone.streams) {
      streamed = blob.size;
      postMessage({ type: "out-data", bytes: blob });
    } else keepFile(clone, blob);
    return true;
  },
};

// A file written whole, kept on its node of the engine's file system (where
// the flows read it back) and told to the mirror.
function keepFile({ path, node }, blob) {
  node.kvtFile = blob;
  node.usedBytes = blob.size;
  mirror.put(path, blob);
}

const clones = new Map(); // handle -> an output that starts as a clone of an input
// A clone's unchanged bytes are read from the user's file when the result is
// saved, which may be long after the apply. Chromium then refuses a file
// that changed since it was chosen, and the saving fails; Firefox reads what
// the file holds by then, which would make a wrong result of a verified one.
// So only Chromium's clones hold slices of the file; elsewhere a clone is
// made of the chunks the reader workers read (and checksummed) alone, or
// the output is written whole.
const slicesKeepTheirBytes = /Chrom(e|ium)\//.test(navigator.userAgent);
const heldClone = 64 << 20;
const zeroPiece = new Uint8Array(1 << 20);
let patching = null; // the clone an apply writes from the chunks kept here
let keptStart = 0; // where the next chunk kept starts in the file patched

// Takes the bytes at the clone's end into its output. The bytes wait in a
// Blob, which the browser may keep on its disk, once they are many.
function take(clone, bytes) {
  clone.parts.push(bytes);
  clone.at += bytes.length;
  clone.held += bytes.length;
  if (clone.held > heldClone) {
    clone.parts = [new Blob(clone.parts)];
    clone.held = 0;
  }
}

// The first `count` chunks the clone holds, with the writes into them: each
// write a part of its own between slices of the file; or, where they are
// many (each part costs the browser about as much as copying tens of
// kilobytes), or where the clone holds no slices, the chunk itself with the
// writes copied into it, in one part.
function flushKept(clone, count = clone.kept.length) {
  for (const kept of clone.kept.splice(0, Math.max(0, count))) {
    if (clone.sliced && kept.writes.length < Math.max(4, kept.bytes.length / (512 << 10))) {
      for (const write of kept.writes) {
        keepBase(clone, write.offset);
        take(clone, write.bytes);
      }
      continue;
    }
    for (const write of kept.writes) kept.bytes.set(write.bytes, write.offset - kept.start);
    keepBase(clone, kept.start);
    const to = Math.min(clone.size, kept.start + kept.bytes.length);
    if (to > clone.at) take(clone, kept.bytes.subarray(clone.at - kept.start, to - kept.start));
  }
}

function keepBase(clone, end) {
  const { base } = clone;
  const fromBase = Math.min(end, base.size);
  // A clone without slices has every byte of the file from its chunks.
  if (fromBase > clone.at && !clone.sliced) clone.failed = true;
  if (fromBase > clone.at) clone.parts.push(base.slice(clone.at, fromBase));
  for (let at = Math.max(clone.at, base.size); at < end; at += zeroPiece.length)
    clone.parts.push(zeroPiece.subarray(0, Math.min(zeroPiece.length, end - at)));
  clone.at = Math.max(clone.at, end);
}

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
      host.outputClose(0);
    },
    read() {
      return 0;
    },
    write(stream, buffer, offset, length) {
      // buffer is the engine's memory as signed bytes: the same bytes unsigned.
      host.outputWrite(0, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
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
}).then((engine) => {
  engineFS = engine.FS;
  engineModule = engine;
  const device = outputDevice(engine);
  watchChanges(engine.FS);
  return { engine, device };
});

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
  const { op, names, inputs, bypass, folders = [], into = null } = event.data;
  // A helper worker (create_workers.js) speaks only through the port the page
  // gave it, whose other end is the page's worker: its answers go there too.
  if (op === "helper") {
    const { port } = event.data;
    self.postMessage = (message, transfer) => port.postMessage(message, transfer);
    port.onmessage = onmessage;
    return;
  }
  if (op === "helpers") return helpersStarted(event.data);
  if (op === "helper-error") return helperFailed(event.data.id);
  if (op === "scan-hello") return postMessage({ type: "scan-ready" });
  if (op === "scan") return scanChunk(engine, event.data);
  if (op === "read") return readChunk(engine, event.data);
  files = new Map(inputs.map((input) => [input.name, input.file]));
  mirror.root = null;
  removeTree(engine.FS, "/work");
  for (const folder of folders) layOut(engine.FS, folder);
  if (into) {
    mirror.root = `/work/${into}/`;
    const folder = folders.find((f) => f.name === into);
    mirror.known = new Set(folder.files.map((f) => f.path));
  }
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
  if (op === "check" || op === "list") {
    checkLines = [];
    if (op === "list") code = engine.ccall("kvt_web_list", "number", ["string"], names);
    else code = engine.ccall("kvt_web_check", "number", ["string", "string"], names);
    postMessage({ type: "check", lines: checkLines, code });
    checkLines = null;
    return;
  }
  // The output's name exists while the flow runs, as a device: it is
  // written directly, never staged beside itself.
  const output = into ? null : names[op === "create" ? 0 : 2];
  if (output) engine.FS.mknod(output, 0o20666, device);
  try {
    if (op === "create") {
      const [a, b] = [files.get(names[1]), files.get(names[2])];
      scans = a instanceof Blob && b instanceof Blob ? await scanOnWorkers(engine, a, b, event.data.scanWorkers) : null;
      const types = ["string", "string", "string", "number"];
      code = await engine.ccall("kvt_web_create", "number", types, [...names, scans ? scans.length : 0], { async: true });
      scans = null;
    } else {
      // A file to patch (not a folder) is read on the reader workers.
      const source = folders.length ? null : files.get(names[1]);
      reads = source instanceof Blob ? await readOnWorkers(source, event.data.readWorkers) : null;
      const types = ["string", "string", "string", "number", "number"];
      code = await engine.ccall("kvt_web_apply", "number", types, [...names, bypass ? 1 : 0, reads ? reads.length : 0], { async: true });
      reads = lastRead = null;
    }
  } finally {
    mirror.root = null;
    try {
      if (output) engine.FS.unlink(output);
    } catch (error) {
      // a create that failed removed it already
    }
  }
  handOver();
  postMessage({ type: "done", code });
};
