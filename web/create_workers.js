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

// The scan of the chunk at `start` of both files, as bytes, or null when a
// file could not give its bytes.
function scanBytes(engine, { start, length, a, b }) {
  const lengthOf = (file) => Math.max(0, Math.min(length, file.size - start));
  const aLength = lengthOf(a), bLength = lengthOf(b);
  // The engine's functions are called directly, not through ccall: on the
  // page's worker a create waits meanwhile, and ccall would wait for it.
  const room = engine._kvt_web_scan_room(length);
  if (!scanMemory || scanMemory.length !== length) {
    releaseScanMemory(engine);
    scanMemory = { at: engine._malloc(2 * length + room), length };
    if (!scanMemory.at) scanMemory = null;
  }
  if (!scanMemory) return null;
  const reader = new FileReaderSync();
  const read = (file, n, at) => {
    if (n === 0) return true;
    const data = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, start + n)));
    if (data.length !== n) return false;
    engine.HEAPU8.set(data, at);
    return true;
  };
  try {
    const at = scanMemory.at, out = at + 2 * length;
    if (!read(a, aLength, at) || !read(b, bLength, at + length)) return null;
    const n = engine._kvt_web_scan(start, at, aLength, at + length, bLength, out);
    return engine.HEAPU8.slice(out, out + n);
  } catch (error) {
    return null; // the file changed or went away since it was chosen
  }
}

function releaseScanMemory(engine) {
  if (scanMemory) engine._free(scanMemory.at);
  scanMemory = null;
}

// A scan worker's answer to the chunk asked.
function scanChunk(engine, request) {
  const bytes = scanBytes(engine, request);
  postMessage({ type: "scanned", job: request.job, chunk: request.chunk, bytes }, bytes ? [bytes.buffer] : []);
}

// --- The joining side -----------------------------------------------------------
// Scan workers: four where the processor has five cores or more (the
// browser reads fastest on about four), fewer beside fewer cores. Not in
// Firefox: there, on a loaded machine, starting a worker from the page's
// worker now and then blocks that thread for ever, and nothing on it can
// end the create then; the page's worker creates alone.
const scanWorkersWanted = /\bFirefox\//.test(navigator.userAgent)
  ? 0
  : Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
// The scan workers, started as creates first ask for them and kept for the
// next ones. Once one was stopped (lost, or not started in time), no more
// are started: the creates go on with those left, or alone, rather than
// meet the same fault at each create.
let scanWorkers = [];
let scanWorkerStopped = false;
let scanJobs = 0;
// A scan worker that has not answered within this long, to its start or to
// the chunk that the join waits for, is taken for lost: on a loaded machine
// an answer may take seconds, never this long.
const answerLimit = 30_000;

function stopScanWorkers(workers) {
  workers.forEach((worker) => worker.terminate());
  scanWorkers = scanWorkers.filter((worker) => !workers.includes(worker));
  scanWorkerStopped ||= workers.length > 0;
}

// Starts `count` scan workers and waits for each to have its engine;
// resolves with the list, or with an empty one when any of them fails to
// start, or has not started within `answerLimit` ms.
function startScanWorkers(count) {
  if (typeof Worker === "undefined" || count < 1) return Promise.resolve([]);
  const started = [];
  try {
    for (let i = 0; i < count; ++i) started.push(new Worker(self.location.href));
  } catch (error) {
    stopScanWorkers(started);
    return Promise.resolve([]);
  }
  return Promise.all(started.map((worker) => new Promise((resolve) => {
    worker.onmessage = () => resolve(true);
    worker.onerror = () => resolve(false);
    setTimeout(() => resolve(false), answerLimit);
    worker.postMessage({ op: "scan-hello" });
  }))).then((ready) => {
    if (ready.every(Boolean)) return started;
    stopScanWorkers(started);
    return [];
  });
}

// The chunks of one create of files a and b on the scan workers, taken in
// order by next(), which resolves with a chunk's scan (null when it could
// not be read). The first call asks for the first chunks, so that a flow
// that stops before its scan reads nothing. The chunks of a scan worker that
// is lost (an error, or no answer in time) are scanned here, with the
// engine of this thread, into the same bytes.
function scanJob(engine, workers, a, b) {
  const job = ++scanJobs, count = workers.length;
  const size = Math.max(a.size, b.size);
  const wanted = Math.ceil(size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(scanChunkMost, Math.max(scanChunkLeast, wanted));
  const chunks = Math.ceil(size / length);
  const request = (chunk) => ({ op: "scan", job, chunk, start: chunk * length, length, a, b });
  const waiting = new Map(); // chunk -> { promise, resolve, answered }
  const slot = (chunk) => {
    if (!waiting.has(chunk)) {
      const entry = { answered: false };
      entry.promise = new Promise((resolve) => (entry.resolve = resolve));
      waiting.set(chunk, entry);
    }
    return waiting.get(chunk);
  };
  const answer = (chunk, bytes) => {
    const entry = slot(chunk);
    entry.answered = true;
    entry.resolve(bytes);
  };
  const scanHere = (chunk) => {
    const bytes = scanBytes(engine, request(chunk));
    releaseScanMemory(engine);
    answer(chunk, bytes);
  };
  const lost = new Set(); // the places in `workers` of the lost ones
  let taken = 0;
  const lose = (at) => {
    if (lost.has(at)) return;
    lost.add(at);
    stopScanWorkers([workers[at]]);
    const joining = taken - 1;
    if (joining % count === at && waiting.has(joining) && !waiting.get(joining).answered) scanHere(joining);
  };
  const ask = (chunk) => {
    if (chunk < chunks && !lost.has(chunk % count)) workers[chunk % count].postMessage(request(chunk));
  };
  workers.forEach((worker, at) => {
    // An answer to a chunk joined already (scanned here meanwhile) is dropped.
    worker.onmessage = ({ data }) => data.job === job && (data.chunk >= taken || waiting.has(data.chunk)) && answer(data.chunk, data.bytes);
    worker.onerror = () => lose(at);
  });
  return {
    length,
    next() {
      if (taken === 0) for (let chunk = 0; chunk < count * scansAhead; ++chunk) ask(chunk);
      const chunk = taken++, at = chunk % count, entry = slot(chunk);
      if (!entry.answered && lost.has(at)) scanHere(chunk);
      const timer = entry.answered ? null : setTimeout(() => lose(at), answerLimit);
      return entry.promise.then((bytes) => {
        clearTimeout(timer);
        waiting.delete(chunk);
        ask(chunk + count * scansAhead);
        return bytes;
      });
    },
  };
}

// The scans of a create of the files a and b, or null where they are made
// on the flow's own thread (with `engine`): where no scan worker can be
// had. `count` asks for another number of scan workers than the usual (0:
// none), to measure.
async function scanOnWorkers(engine, a, b, count = scanWorkersWanted) {
  if (scanWorkers.length < count && !scanWorkerStopped) scanWorkers.push(...(await startScanWorkers(count - scanWorkers.length)));
  const workers = scanWorkers.slice(0, count);
  return workers.length ? scanJob(engine, workers, a, b) : null;
}
