// The create and the apply on several workers: helper workers, started from
// the worker's own script, each take their chunks of the files (chunk k on
// worker k % N). For a create they read both files' chunks, checksum and
// scan them with the engine and post the scans as bytes; the worker that
// runs the create flow joins them in order into the patch, as the engine
// joins its own chunks. For an apply they read and checksum the file to
// patch, which the apply then takes chunk after chunk. The browser reads a
// file faster from several workers side by side than from one, and its read
// rate bounds both.
"use strict";

// Each chunk is read in one slice of each file: every read of the browser's
// costs milliseconds whatever its size, so chunks are large, though small
// enough that every worker has a few of a smaller pair.
const scanChunkMost = 32 << 20;
const scanChunkLeast = 1 << 20;
// Chunks each scan worker is asked for ahead of the join: one being scanned
// while the one before waits to be joined.
const scansAhead = 2;
// The apply's reads: chunks of up to 16 MiB, so that the chunks asked ahead
// hold at most 128 MiB on four workers; a file of 8 MiB or less is read by
// the apply itself.
const readChunkMost = 16 << 20;
const readAheadLeast = 8 << 20;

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

// --- A reader worker (the apply's) -------------------------------------------------
let readMemory = null; // { at, length }: a chunk's bytes in the engine's memory, for its checksum

// Reads the chunk at `start` of the file, takes its checksum register with
// the engine and posts both, or null when the file could not give its bytes.
function readChunk(engine, { job, chunk, start, length, file }) {
  let bytes = readHere(file, start, length), reg = null;
  if (bytes) {
    if (!readMemory || readMemory.length < bytes.length) {
      if (readMemory) engine._free(readMemory.at);
      readMemory = { at: engine._malloc(length), length };
      if (!readMemory.at) readMemory = null;
    }
    if (readMemory) {
      engine.HEAPU8.set(bytes, readMemory.at);
      reg = engine.ccall("kvt_web_crc32_reg", "number", ["number", "number"], [readMemory.at, bytes.length]) >>> 0;
    }
  }
  postMessage({ type: "read", job, chunk, bytes, reg }, bytes ? [bytes.buffer] : []);
}

// The bytes of the chunk at `start`, read on this thread; null when the file
// could not give them (it changed or went away since it was chosen).
function readHere(file, start, length) {
  const n = Math.max(0, Math.min(length, file.size - start));
  try {
    const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(start, start + n)));
    return bytes.length === n ? bytes : null;
  } catch (error) {
    return null;
  }
}

// --- The joining side -----------------------------------------------------------
// Scan workers: four where the processor has five cores or more (the
// browser reads fastest on about four), fewer beside fewer cores. Firefox
// gains little from them, and in loaded runs a create on its scan workers
// now and then never ended: there the page's worker creates alone.
const scanWorkersWanted = /\bFirefox\//.test(navigator.userAgent)
  ? 0
  : Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
// The apply reads on as many, where the browser reads faster side by side.
const readWorkersWanted = scanWorkersWanted;
let scanWorkers = null; // the helper workers (below)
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

// One job's chunks on the workers: chunk k is asked of worker k % N by
// `message(chunk)`, `scansAhead` chunks a worker ahead of the one taken, and
// taken in order by next(), which resolves with the worker's answer (null
// when a worker failed). The first call asks for the first chunks, so that
// a flow that stops before it reads reads nothing. With `instead`, a chunk
// whose answer has not come within `answerLimit` ms is made by
// instead(chunk) on this thread, whatever held it up, and a late answer is
// dropped: a job always ends. `lost` (chunks never asked) and `limit` are
// for the page's tests, which lose an answer on purpose.
const answerLimit = 30_000;
function orderedJob(workers, chunks, message, instead = null, { lost = [], limit = answerLimit } = {}) {
  const job = ++scanJobs, count = workers.length;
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
    if (chunk < chunks && !lost.includes(chunk)) workers[chunk % count].postMessage({ ...message(chunk), job, chunk });
  };
  for (const worker of workers) {
    worker.onmessage = ({ data }) => data.job === job && slot(data.chunk).resolve(data);
    worker.onerror = () => waiting.forEach((entry) => entry.resolve(null));
  }
  let taken = 0;
  return {
    next() {
      if (taken === 0) for (let chunk = 0; chunk < count * scansAhead; ++chunk) ask(chunk);
      const chunk = taken++, entry = slot(chunk);
      const late = instead && setTimeout(() => entry.resolve(instead(chunk)), limit);
      return entry.promise.then((answer) => {
        clearTimeout(late);
        waiting.delete(chunk);
        ask(chunk + count * scansAhead);
        return answer;
      });
    },
  };
}

// The chunks of one create of files a and b on the scan workers: next()
// resolves with a chunk's scan (null when it could not be read).
function scanJob(workers, a, b) {
  const count = workers.length, size = Math.max(a.size, b.size);
  const wanted = Math.ceil(size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(scanChunkMost, Math.max(scanChunkLeast, wanted));
  const job = orderedJob(workers, Math.ceil(size / length), (chunk) => ({ op: "scan", start: chunk * length, length, a, b }));
  return { length, next: () => job.next().then((answer) => answer && answer.bytes) };
}

// The chunks of the file to patch on the reader workers: next() resolves
// with a chunk's bytes and register (reg null: read here instead), or null
// when it could not be read.
function readJob(workers, file, seam) {
  const count = workers.length;
  const wanted = Math.ceil(file.size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(readChunkMost, Math.max(scanChunkLeast, wanted));
  const at = (chunk) => ({ start: chunk * length, length });
  const job = orderedJob(workers, Math.ceil(file.size / length), (chunk) => ({ op: "read", ...at(chunk), file }), (chunk) => {
    const bytes = readHere(file, at(chunk).start, length);
    return bytes && { bytes, reg: null };
  }, seam);
  return { length, next: () => job.next().then((answer) => answer && answer.bytes && answer) };
}

// The helper workers, `count` of them, started at their first use and kept
// for the next ones; an empty list where workers cannot be had.
async function helperWorkers(count) {
  if (scanWorkers && scanWorkers.asked !== count) {
    scanWorkers.forEach((worker) => worker.terminate());
    scanWorkers = null;
  }
  if (!scanWorkers) {
    scanWorkers = await startScanWorkers(count);
    scanWorkers.asked = count;
  }
  return scanWorkers;
}

// The scans of a create of the files a and b, or null where they are made
// on the flow's own thread: where no scan worker can be had. `count` asks
// for another number of scan workers than the usual (0: none), to measure.
async function scanOnWorkers(a, b, count = scanWorkersWanted) {
  const workers = await helperWorkers(count);
  return workers.length ? scanJob(workers, a, b) : null;
}

// The reads of the file an apply patches, or null where the apply reads it
// on its own thread: a file of a few chunks, or no worker to be had.
async function readOnWorkers(file, count = readWorkersWanted, seam = {}) {
  if (file.size <= readAheadLeast) return null;
  const workers = await helperWorkers(count);
  return workers.length ? readJob(workers, file, seam) : null;
}
