// The create and the apply on several workers: helper workers, started by
// the page from the worker's own script, each take their chunks of the
// files (chunk k on worker k % N). For a create they read both files'
// chunks, checksum and scan them with the engine and post the scans as
// bytes; the worker that runs the create flow joins them in order into the
// patch, as the engine joins its own chunks. For an apply they read and
// checksum the file to patch, which the apply then takes chunk after chunk.
// The browser reads a file faster from several workers side by side than
// from one, and its read rate bounds both.
"use strict";

// Each chunk is read in one slice of each file: every read of the browser's
// costs milliseconds whatever its size, so chunks are large, though small
// enough that every worker has a few of a smaller pair.
const scanChunkMost = 32 << 20;
const scanChunkLeast = 1 << 20;
// Chunks each helper worker is asked for ahead of the join: one being made
// while the one before waits to be joined.
const scansAhead = 2;
// The apply's reads: chunks of up to 16 MiB, so that the chunks asked ahead
// hold at most 128 MiB on four workers; a file of 8 MiB or less is read by
// the apply itself.
const readChunkMost = 16 << 20;
const readAheadLeast = 8 << 20;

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
  const read = (file, n, at) => {
    const data = n === 0 ? new Uint8Array(0) : readHere(file, start, n);
    if (data) engine.HEAPU8.set(data, at);
    return data !== null;
  };
  const at = scanMemory.at, out = at + 2 * length;
  if (!read(a, aLength, at) || !read(b, bLength, at + length)) return null;
  const n = engine._kvt_web_scan(start, at, aLength, at + length, bLength, out);
  return engine.HEAPU8.slice(out, out + n);
}

function releaseScanMemory(engine) {
  if (scanMemory) engine._free(scanMemory.at);
  scanMemory = null;
}

// A scan worker's answer to the chunk asked.
function scanChunk(engine, request) {
  const bytes = scanBytes(engine, request);
  postMessage({ type: "scanned", job: request.job, chunk: request.chunk, answer: bytes }, bytes ? [bytes.buffer] : []);
}

// --- A reader worker (the apply's) -------------------------------------------------
let readMemory = null; // { at, length }: a chunk's bytes in the engine's memory, for its checksum

// The checksum register from 0 of `bytes`, taken with the engine; null when
// the memory for them cannot be had.
function registerOf(engine, bytes) {
  if (!readMemory || readMemory.length < bytes.length) {
    releaseReadMemory(engine);
    readMemory = { at: engine._malloc(bytes.length), length: bytes.length };
    if (!readMemory.at) readMemory = null;
  }
  if (!readMemory) return null;
  engine.HEAPU8.set(bytes, readMemory.at);
  return engine._kvt_web_crc32_reg(readMemory.at, bytes.length) >>> 0;
}

function releaseReadMemory(engine) {
  if (readMemory) engine._free(readMemory.at);
  readMemory = null;
}

// Reads the chunk at `start` of the file, takes its checksum register with
// the engine and posts both; null when the file could not give its bytes.
function readChunk(engine, { job, chunk, start, length, file }) {
  const bytes = readHere(file, start, length);
  const reg = bytes && registerOf(engine, bytes);
  postMessage({ type: "read", job, chunk, answer: bytes && { bytes, reg } }, bytes ? [bytes.buffer] : []);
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
// Helper workers: four where the processor has five cores or more (the
// browser reads fastest on about four), fewer beside fewer cores. The page
// starts them (page.js): in Firefox, on a loaded machine, starting a worker
// from this worker now and then blocked this thread for ever. In Firefox a
// helper's read of a File that the page made in its memory (the user's
// files come from the disk) may block while another helper reads it: the
// answer limit then takes that helper for lost.
const scanWorkersWanted = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));
const readWorkersWanted = scanWorkersWanted;
// The helper workers, started as operations first ask for them and kept for
// the next ones. Once one was stopped (lost, or not started in time), no
// more are started: the operations go on with those left, or alone, rather
// than meet the same fault at each one.
let scanWorkers = [];
let scanWorkerStopped = false;
let scanJobs = 0;
// A helper worker that has not answered within this long, to its start or
// to the chunk that the join waits for, is taken for lost: on a loaded
// machine an answer may take seconds, never this long.
const answerLimit = 30_000;

function stopScanWorkers(workers) {
  workers.forEach((worker) => worker.terminate());
  scanWorkers = scanWorkers.filter((worker) => !workers.includes(worker));
  scanWorkerStopped ||= workers.length > 0;
}

// A helper worker as this thread reaches it: through its port, with a
// worker's postMessage, onmessage and onerror. The page started it, and
// stops it when asked; its error comes from the page (helperFailed).
const reached = new Map(); // id -> helper, from its start until it is stopped
function helperThrough(port, id) {
  const helper = {
    onmessage: null,
    onerror: null,
    postMessage: (message, transfer) => port.postMessage(message, transfer),
    terminate() {
      reached.delete(id);
      port.close();
      postMessage({ type: "stop-helper", id });
    },
  };
  port.onmessage = (event) => helper.onmessage && helper.onmessage(event);
  reached.set(id, helper);
  return helper;
}

// The page's answer to the helper workers asked for: their ids and ports.
let helpersAsked = null;
function helpersStarted({ ids, ports }) {
  helpersAsked(ports.map((port, i) => helperThrough(port, ids[i])));
  helpersAsked = null;
}
function helperFailed(id) {
  const helper = reached.get(id);
  if (helper && helper.onerror) helper.onerror();
}

// Asks the page for `count` helper workers and waits for each to have its
// engine; resolves with the list, or with an empty one when the page could
// not start them all, or any of them fails to start, or has not started
// within `answerLimit` ms.
async function startScanWorkers(count) {
  if (count < 1) return [];
  const started = await new Promise((resolve) => {
    helpersAsked = resolve;
    postMessage({ type: "start-helpers", count });
  });
  const ready = await Promise.all(started.map((worker) => new Promise((resolve) => {
    worker.onmessage = () => resolve(true);
    worker.onerror = () => resolve(false);
    setTimeout(() => resolve(false), answerLimit);
    worker.postMessage({ op: "scan-hello" });
  })));
  if (started.length === count && ready.every(Boolean)) return started;
  stopScanWorkers(started);
  scanWorkerStopped = true;
  return [];
}

// `count` helper workers, or fewer where no more can be had.
async function helperWorkers(count) {
  if (scanWorkers.length < count && !scanWorkerStopped) scanWorkers.push(...(await startScanWorkers(count - scanWorkers.length)));
  return scanWorkers.slice(0, count);
}

// One job's `chunks` chunks on the workers, taken in order by next(), which
// resolves with a chunk's answer (null when it could not be made): chunk k
// is asked of worker k % N as request(chunk), `scansAhead` chunks a worker
// ahead of the join. The first call asks for the first chunks, so that a
// flow that stops before it reads reads nothing. The chunks of a worker that
// is lost (an error, or no answer in time) are made here by here(chunk),
// into the same answer.
function orderedJob(workers, chunks, request, here) {
  const job = ++scanJobs, count = workers.length;
  const waiting = new Map(); // chunk -> { promise, resolve, answered }
  const slot = (chunk) => {
    if (!waiting.has(chunk)) {
      const entry = { answered: false };
      entry.promise = new Promise((resolve) => (entry.resolve = resolve));
      waiting.set(chunk, entry);
    }
    return waiting.get(chunk);
  };
  const answer = (chunk, made) => {
    const entry = slot(chunk);
    entry.answered = true;
    entry.resolve(made);
  };
  const lost = new Set(); // the places in `workers` of the lost ones
  let taken = 0;
  const lose = (at) => {
    if (lost.has(at)) return;
    lost.add(at);
    stopScanWorkers([workers[at]]);
    const joining = taken - 1;
    if (joining % count === at && waiting.has(joining) && !waiting.get(joining).answered) answer(joining, here(joining));
  };
  const ask = (chunk) => {
    if (chunk < chunks && !lost.has(chunk % count)) workers[chunk % count].postMessage({ ...request(chunk), job, chunk });
  };
  workers.forEach((worker, at) => {
    // An answer to a chunk joined already (made here meanwhile) is dropped.
    worker.onmessage = ({ data }) => data.job === job && (data.chunk >= taken || waiting.has(data.chunk)) && answer(data.chunk, data.answer);
    worker.onerror = () => lose(at);
  });
  return {
    next() {
      if (taken === 0) for (let chunk = 0; chunk < count * scansAhead; ++chunk) ask(chunk);
      const chunk = taken++, at = chunk % count, entry = slot(chunk);
      if (!entry.answered && lost.has(at)) answer(chunk, here(chunk));
      const timer = entry.answered ? null : setTimeout(() => lose(at), answerLimit);
      return entry.promise.then((made) => {
        clearTimeout(timer);
        waiting.delete(chunk);
        ask(chunk + count * scansAhead);
        return made;
      });
    },
  };
}

// The chunks of one create of files a and b on the scan workers: next()
// resolves with a chunk's scan as bytes. A lost worker's chunks are
// scanned with the engine of this thread.
function scanJob(engine, workers, a, b) {
  const count = workers.length, size = Math.max(a.size, b.size);
  const wanted = Math.ceil(size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(scanChunkMost, Math.max(scanChunkLeast, wanted));
  const request = (chunk) => ({ op: "scan", start: chunk * length, length, a, b });
  const job = orderedJob(workers, Math.ceil(size / length), request, (chunk) => {
    const bytes = scanBytes(engine, request(chunk));
    releaseScanMemory(engine);
    return bytes;
  });
  return { length, next: () => job.next() };
}

// The chunks of the file an apply patches on the reader workers: next()
// resolves with a chunk's bytes and checksum register. A lost worker's
// chunks are read on this thread, with no register (the engine takes it).
function readJob(workers, file) {
  const count = workers.length;
  const wanted = Math.ceil(file.size / (2 * count) / scanChunkLeast) * scanChunkLeast;
  const length = Math.min(readChunkMost, Math.max(scanChunkLeast, wanted));
  const request = (chunk) => ({ op: "read", start: chunk * length, length, file });
  const job = orderedJob(workers, Math.ceil(file.size / length), request, (chunk) => {
    const bytes = readHere(file, chunk * length, length);
    return bytes && { bytes, reg: null };
  });
  return { file, length, next: () => job.next() };
}

// The scans of a create of the files a and b, or null where they are made
// on the flow's own thread (with `engine`): where no scan worker can be
// had. `count` asks for another number of scan workers than the usual (0:
// none), to measure.
async function scanOnWorkers(engine, a, b, count = scanWorkersWanted) {
  const workers = await helperWorkers(count);
  return workers.length ? scanJob(engine, workers, a, b) : null;
}

// The reads of the file an apply patches, or null where the apply reads it
// on its own thread: a file of a few chunks, or no worker to be had.
async function readOnWorkers(file, count = readWorkersWanted) {
  if (file.size <= readAheadLeast) return null;
  const workers = await helperWorkers(count);
  return workers.length ? readJob(workers, file) : null;
}
