// The create on several workers: scan workers, started from the worker's own
// script, each read both files' chunks (chunk k on worker k % N), checksum
// and scan them with the engine and post the scans as bytes; the worker that
// runs the create flow joins them in order into the patch, as the engine
// joins its own chunks. The browser reads a file faster from several workers
// side by side than from one, and its read rate bounds the create.
"use strict";

// Each chunk is read in one slice of each file: every read of the browser's
// costs milliseconds whatever its size, so chunks are large, though small
// enough that every worker has a few of a smaller pair.
const scanChunkMost = 32 << 20;
const scanChunkLeast = 1 << 20;
// Chunks each scan worker is asked for ahead of the join: one being scanned
// while the one before waits to be joined.
const scansAhead = 2;

// --- A scan worker --------------------------------------------------------------
let scanMemory = null; // { at, length }: both chunks' bytes and the scan's, in the engine's memory

// Reads the chunk at `start` of both files, scans it and posts the scan's
// bytes, or null when a file could not give its bytes.
function scanChunk(engine, { job, chunk, start, length, a, b }) {
  const lengthOf = (file) => Math.max(0, Math.min(length, file.size - start));
  const aLength = lengthOf(a), bLength = lengthOf(b);
  const room = engine.ccall("kvt_web_scan_room", "number", ["number"], [length]);
  if (!scanMemory || scanMemory.length !== length) {
    if (scanMemory) engine._free(scanMemory.at);
    scanMemory = { at: engine._malloc(2 * length + room), length };
    if (!scanMemory.at) scanMemory = null;
  }
  let bytes = null;
  const reader = new FileReaderSync();
  const read = (file, n, at) => {
    if (n === 0) return true;
    const data = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, start + n)));
    if (data.length !== n) return false;
    engine.HEAPU8.set(data, at);
    return true;
  };
  try {
    if (scanMemory) {
      const at = scanMemory.at, out = at + 2 * length;
      if (read(a, aLength, at) && read(b, bLength, at + length)) {
        const types = ["number", "number", "number", "number", "number", "number"];
        const n = engine.ccall("kvt_web_scan", "number", types, [start, at, aLength, at + length, bLength, out]);
        bytes = engine.HEAPU8.slice(out, out + n);
      }
    }
  } catch (error) {
    bytes = null; // the file changed or went away since it was chosen
  }
  postMessage({ type: "scanned", job, chunk, bytes }, bytes ? [bytes.buffer] : []);
}

// --- The joining side -----------------------------------------------------------
// Scan workers: four where the processor has five cores or more (the
// browser reads fastest on about four), fewer beside fewer cores. Firefox
// gains little from them, and in loaded runs a create on its scan workers
// now and then never ended: there the page's worker creates alone.
const scanWorkersWanted = /\bFirefox\//.test(navigator.userAgent)
  ? 0
  : Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
// The scan workers, started at the first create and kept for the next ones;
// an empty list where workers cannot be had.
let scanWorkers = null;
let scanJobs = 0;

// Starts `count` scan workers and waits for each to have its engine;
// resolves with the list, or with an empty one when any of them fails to
// start, or has not started within `startLimit` ms.
const startLimit = 30_000;
function startScanWorkers(count) {
  if (typeof Worker === "undefined" || count < 1) return Promise.resolve([]);
  const started = [];
  try {
    for (let i = 0; i < count; ++i) started.push(new Worker(self.location.href));
  } catch (error) {
    started.forEach((worker) => worker.terminate());
    return Promise.resolve([]);
  }
  return Promise.all(started.map((worker) => new Promise((resolve) => {
    worker.onmessage = () => resolve(true);
    worker.onerror = () => resolve(false);
    setTimeout(() => resolve(false), startLimit);
    worker.postMessage({ op: "scan-hello" });
  }))).then((ready) => {
    if (ready.every(Boolean)) return started;
    started.forEach((worker) => worker.terminate());
    return [];
  });
}

// The chunks of one create of files a and b on the scan workers, taken in
// order by next(), which resolves with a chunk's scan (null when it could
// not be read). The first call asks for the first chunks, so that a flow
// that stops before its scan reads nothing.
function scanJob(workers, a, b) {
  const job = ++scanJobs, count = workers.length;
  const size = Math.max(a.size, b.size);
  const wanted = Math.ceil(size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(scanChunkMost, Math.max(scanChunkLeast, wanted));
  const chunks = Math.ceil(size / length);
  const waiting = new Map(); // chunk -> { promise, resolve }
  const slot = (chunk) => {
    if (!waiting.has(chunk)) {
      let resolve;
      const promise = new Promise((r) => (resolve = r));
      waiting.set(chunk, { promise, resolve });
    }
    return waiting.get(chunk);
  };
  const ask = (chunk) => {
    if (chunk < chunks) workers[chunk % count].postMessage({ op: "scan", job, chunk, start: chunk * length, length, a, b });
  };
  for (const worker of workers) {
    worker.onmessage = ({ data }) => data.job === job && slot(data.chunk).resolve(data.bytes);
    worker.onerror = () => waiting.forEach((entry) => entry.resolve(null));
  }
  let taken = 0;
  return {
    length,
    next() {
      if (taken === 0) for (let chunk = 0; chunk < count * scansAhead; ++chunk) ask(chunk);
      const chunk = taken++;
      return slot(chunk).promise.then((bytes) => {
        waiting.delete(chunk);
        ask(chunk + count * scansAhead);
        return bytes;
      });
    },
  };
}

// The scans of a create of the files a and b, or null where they are made
// on the flow's own thread: where no scan worker can be had. `count` asks
// for another number of scan workers than the usual (0: none), to measure.
async function scanOnWorkers(a, b, count = scanWorkersWanted) {
  if (scanWorkers && scanWorkers.asked !== count) {
    scanWorkers.forEach((worker) => worker.terminate());
    scanWorkers = null;
  }
  if (!scanWorkers) {
    scanWorkers = await startScanWorkers(count);
    scanWorkers.asked = count;
  }
  return scanWorkers.length ? scanJob(scanWorkers, a, b) : null;
}
