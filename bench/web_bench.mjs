// The page's create and apply in headless Chromium and Firefox, for
// scripts/bench: the pair is made inside the page, into its private storage
// (the bytes of bench/data.h's "edits" pair, the same as make_data's), so
// that neither the disk of the harness nor a transfer from it is timed. Each
// run is timed in the page, from the click on the start button to the output
// being whole (the download's Blob made, or the stream of the file system
// closed), after one run that is not counted; the last run's output is
// compared with kvt's. The page that kvt page writes is timed too, opened from
// the disk, applying to make_data's file chosen from the disk.
//   node bench/web_bench.mjs SITE_DIR DATA_DIR MEBIBYTES RUNS [KVT]
// DATA_DIR holds kvt's files of the same pair, edits.a, edits.b and p.kvt
// (and p.html, made with KVT's kvt page when KVT is given); the browser's
// profiles are made there and removed. Prints, means in seconds, for Chromium
// "web WAY CREATE APPLY" and for Firefox "web-firefox WAY CREATE APPLY", for
// each way of writing (download: from chunks; stream: the file system's,
// answered with a file of the page's private storage as in tests/web;
// carried: the page of kvt page, its apply alone, through the download), and
// "read" and "read-N": the time the browser takes only to read the inputs
// (both files; the file to patch) on N workers side by side, each reading
// its share of each file in the slices of the page's worker, "read" at the
// best N, and "create-on-N": the create through the download on N scan
// workers (0: on the page's worker alone), and "apply-on-N": the apply
// through the download on N reader workers. KVT_BENCH_BROWSERS chooses the
// browsers ("chromium firefox").
// Ends with status 1 when an output is not kvt's.
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// puppeteer-core as tests/web installs it (npm ci there).
const puppeteer = createRequire(path.join(here, "../tests/web/package.json"))("puppeteer-core");
const [siteArg, dataArg, mibArg, runsArg, kvtArg] = process.argv.slice(2);
const site = path.resolve(siteArg), data = path.resolve(dataArg);
const mib = Number(mibArg), runs = Number(runsArg || 3);
const note = (text) => process.stderr.write(`${text}\n`);

// The "edits" pair of bench/data.h, made a mebibyte at a time: xorshift64*
// on two 32-bit halves, so that the page makes make_data's bytes quickly.
// Runs in the page; resolves with the File objects.
function makePair(size) {
  const M_HI = 0x2545f491, M_LO = 0x4f6cdd1d;
  class Random {
    constructor(seed) {
      const s = ((BigInt(seed) * 0x9e3779b97f4a7c15n) | 1n) & 0xffffffffffffffffn;
      this.hi = Number(s >> 32n) >>> 0;
      this.lo = Number(s & 0xffffffffn) >>> 0;
    }
    // The next `words` words into u32 from `from` on, each low half first.
    fill(u32, from, words) {
      let hi = this.hi, lo = this.lo;
      for (let i = from, end = from + 2 * words; i < end; i += 2) {
        lo = (lo ^ ((lo >>> 12) | (hi << 20))) >>> 0;
        hi = (hi ^ (hi >>> 12)) >>> 0;
        hi = (hi ^ ((hi << 25) | (lo >>> 7))) >>> 0;
        lo = (lo ^ (lo << 25)) >>> 0;
        lo = (lo ^ ((lo >>> 27) | (hi << 5))) >>> 0;
        hi = (hi ^ (hi >>> 27)) >>> 0;
        // The low 64 bits of state * M, in 16-bit pieces where they must be whole.
        const a0 = lo & 0xffff, a1 = lo >>> 16, b0 = M_LO & 0xffff, b1 = M_LO >>> 16;
        const p01 = a0 * b1, p10 = a1 * b0;
        const mid = ((a0 * b0) >>> 16) + (p01 & 0xffff) + (p10 & 0xffff);
        const carry = a1 * b1 + (p01 >>> 16) + (p10 >>> 16) + (mid >>> 16);
        u32[i] = Math.imul(lo, M_LO);
        u32[i + 1] = carry + Math.imul(lo, M_HI) + Math.imul(hi, M_LO);
      }
      this.hi = hi;
      this.lo = lo;
    }
    next() {
      const w = new Uint32Array(2);
      this.fill(w, 0, 1);
      return (BigInt(w[1]) << 32n) | BigInt(w[0]);
    }
  }
  const edits = [], r = new Random(2);
  const region = Math.min(Math.floor(size / 4), 1 << 20);
  if (region) {
    const bytes = new Uint8Array(region);
    r.fill(new Uint32Array(bytes.buffer), 0, region / 8);
    edits.push({ at: Math.floor(size / 3), bytes });
  }
  for (let i = 0; i < 1000 && size; i++) {
    const at = Number(r.next() % BigInt(size)), length = 1 + Number(r.next() % 16n);
    const bytes = new Uint8Array(Math.min(size, at + length) - at);
    for (let j = 0; j < bytes.length; j++) bytes[j] = Number(r.next() & 0xffn);
    edits.push({ at, bytes });
  }
  // Each file goes into the page's private storage a mebibyte at a time, so
  // that the page holds no more than a piece of it; the File read back from
  // there is read as a file the user chose is.
  const file = async (which, name) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(name, { create: true });
    const stream = await handle.createWritable();
    const base = new Random(1), piece = 1 << 20;
    for (let position = 0; position < size; position += piece) {
      const n = Math.min(piece, size - position), bytes = new Uint8Array(n);
      base.fill(new Uint32Array(bytes.buffer, 0, n >> 2), 0, n >> 3);
      if (which === "b")
        for (const e of edits) {
          const from = Math.max(e.at, position), to = Math.min(e.at + e.bytes.length, position + n);
          if (from < to) bytes.set(e.bytes.subarray(from - e.at, to - e.at), from - position);
        }
      await stream.write(bytes);
    }
    await stream.close();
    return handle.getFile();
  };
  return Promise.all([file("a", "edits.a"), file("b", "edits.b")]).then(([a, b]) => ({ a, b }));
}

// The reading alone: a page of the same address (so that it sees the same
// private storage) whose worker reads the pair's files through FileReaderSync
// in the slices of the page's worker (readBytes in worker.js), as the engine's
// reads do; nothing else is done with the bytes.
const readBytes = Number((fs.readFileSync(path.join(site, "worker.js"), "utf8").match(/const readBytes = (\d+) << 20/) || [0, 32])[1]) << 20;
const readPage = "<!doctype html><title>reading</title>";
// Worker `part` of `parts` reads its share of each file.
const readWorker = `onmessage = ({ data: { files, part, parts } }) => {
  const reader = new FileReaderSync();
  for (const file of files) {
    const share = Math.ceil(file.size / parts / ${readBytes}) * ${readBytes};
    const end = Math.min(file.size, (part + 1) * share);
    for (let at = part * share; at < end; at += ${readBytes}) reader.readAsArrayBuffer(file.slice(at, Math.min(end, at + ${readBytes})));
  }
  postMessage(0);
};`;
const workerCounts = [1, 2, 4, 8];
async function readOnly(browser, tag) {
  const page = await browser.newPage();
  await page.goto(`${address}__read.html`);
  const times = {};
  for (const parts of workerCounts) {
    times[parts] = { create: [], apply: [] };
    for (let i = 0; i <= runs; i++)
      for (const [what, names] of [["create", ["edits.a", "edits.b"]], ["apply", ["edits.a"]]]) {
        const ms = await page.evaluate(async (names, parts) => {
          const root = await navigator.storage.getDirectory();
          const files = await Promise.all(names.map(async (name) => (await root.getFileHandle(name)).getFile()));
          const workers = Array.from({ length: parts }, () => new Worker("__read.js"));
          await Promise.all(workers.map((worker) => new Promise((resolve) => { worker.onmessage = resolve; worker.postMessage({ files: [], part: 0, parts: 1 }); })));
          const began = performance.now();
          await Promise.all(workers.map((worker, part) => new Promise((resolve) => { worker.onmessage = resolve; worker.postMessage({ files, part, parts }); })));
          const ms = performance.now() - began;
          for (const worker of workers) worker.terminate();
          return ms;
        }, names, parts);
        if (i > 0) times[parts][what].push(ms);
        note(`${tag} read on ${parts}: ${what} ${ms.toFixed(0)} ms${i ? "" : " (not counted)"}`);
      }
  }
  await page.close();
  return times;
}

const mean = (list) => list.reduce((sum, x) => sum + x, 0) / list.length / 1000;
// The SHA-256 of each 64 MiB of a file, so that a file of any size is compared.
const sliceBytes = 64 << 20;
function digests(file) {
  const fd = fs.openSync(file, "r"), size = fs.fstatSync(fd).size, out = [], buffer = Buffer.alloc(sliceBytes);
  for (let at = 0; at < size || at === 0; at += sliceBytes) {
    const n = fs.readSync(fd, buffer, 0, sliceBytes, at);
    out.push(crypto.createHash("sha256").update(buffer.subarray(0, n)).digest("hex"));
  }
  fs.closeSync(fd);
  return out.join(" ");
}

// --- The site, served on the loopback address ---------------------------------
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".webmanifest": "application/manifest+json", ".png": "image/png" };
const server = createServer((req, res) => {
  if (req.url === "/__read.html") return res.writeHead(200, { "content-type": "text/html" }).end(readPage);
  if (req.url === "/__read.js") return res.writeHead(200, { "content-type": "text/javascript" }).end(readWorker);
  let target = path.join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
  if (target.endsWith("/")) target = path.join(target, "index.html");
  if (!target.startsWith(site) || !fs.existsSync(target)) return res.writeHead(404).end();
  res.writeHead(200, { "content-type": types[path.extname(target)] || "application/octet-stream" });
  fs.createReadStream(target).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/`;
const browserNames = (process.env.KVT_BENCH_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);
function launch(name, profile) {
  const which = name === "firefox" ? process.env.KVT_FIREFOX || "firefox-esr" : process.env.KVT_CHROMIUM || "/usr/lib/chromium/chromium";
  const executablePath = execFileSync("sh", ["-c", `command -v "${which}"`], { encoding: "utf8" }).trim();
  if (name === "firefox") return puppeteer.launch({ browser: "firefox", executablePath, headless: true, userDataDir: profile });
  return puppeteer.launch({
    executablePath,
    headless: true,
    userDataDir: profile,
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}
// The outputs the page offers for download, kept by their object URLs.
function keepOutputs() {
  const made = new Map(), create = URL.createObjectURL, revoke = URL.revokeObjectURL;
  window.benchBlobs = made;
  URL.createObjectURL = (blob) => {
    const at = create(blob);
    made.set(at, blob);
    return at;
  };
  URL.revokeObjectURL = (at) => {
    made.delete(at);
    revoke(at);
  };
}
// A create asks the page's worker for window.benchScanWorkers scan workers
// when that is set, and an apply for window.benchReadWorkers reader workers
// (0: on the worker's own thread).
function askScanWorkers() {
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    const scans = window.benchScanWorkers, reads = window.benchReadWorkers;
    if (message && message.op === "create" && scans !== undefined) message = { ...message, scanWorkers: scans };
    if (message && message.op === "apply" && reads !== undefined) message = { ...message, readWorkers: reads };
    return post.call(this, message, ...rest);
  };
}
const scanCounts = [0, 1, 2, 4, 8];
// The SHA-256 of each 64 MiB of a Blob of the page: an offered output, or a
// file of its private storage.
const blobDigests = (page, where) =>
  page.evaluate(async (where, sliceBytes) => {
    const blob = where.stored
      ? await (await (await navigator.storage.getDirectory()).getFileHandle(where.stored)).getFile()
      : window.benchBlobs.get(document.querySelector("#download").href);
    const out = [];
    for (let at = 0; at < blob.size || at === 0; at += sliceBytes) {
      const digest = await crypto.subtle.digest("SHA-256", await blob.slice(at, at + sliceBytes).arrayBuffer());
      out.push([...new Uint8Array(digest)].map((x) => x.toString(16).padStart(2, "0")).join(""));
    }
    return out.join(" ");
  }, where, sliceBytes);
const fill = (page, selector, value) =>
  page.$eval(selector, (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event("input", { bubbles: true }));
  }, value);

let failed = false;

// One way of writing: "download" (the download from chunks), "stream" (the
// stream of the file system, answered with a file of the page's private
// storage, as tests/web does) or "carried" (the page of kvt page, from the
// disk, through the download).
async function measure(name, way) {
  const tag = name === "chromium" ? "web" : `web-${name}`;
  // A profile on the disk, as a user's is: its private storage and its large
  // Blobs live on the disk, not in memory as in a private window's.
  const profile = fs.mkdtempSync(path.join(data, "profile-"));
  const browser = await launch(name, profile);
  const page = await browser.newPage();
  page.on("pageerror", (error) => note(`page error: ${error}`));
  await page.evaluateOnNewDocument(keepOutputs);
  await page.evaluateOnNewDocument(askScanWorkers);
  await page.evaluateOnNewDocument((stream) => {
    if (!stream) delete window.showSaveFilePicker;
    else
      window.showSaveFilePicker = async ({ suggestedName }) =>
        (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
  }, way === "stream");
  if (way !== "carried") {
    await page.goto(address, { waitUntil: "networkidle0" });
    note(`${tag} ${way}: making the ${mib} MiB pair in the page`);
    await page.evaluate(`(${makePair.toString()})(${mib} * 1048576).then((pair) => { window.benchPair = pair; })`);
    if (!readTimes[name]) readTimes[name] = await readOnly(browser, tag);
  } else {
    await page.goto(`file://${path.join(data, "p.html")}`, { waitUntil: "load", timeout: 0 });
  }
  // The files go into the fields as a chosen or dropped file does.
  const choose = (fields) =>
    page.evaluate((fields) => {
      for (const [id, which] of Object.entries(fields)) {
        const input = document.getElementById(id), one = new DataTransfer();
        one.items.add(window.benchPair[which]);
        input.files = one.files;
        input.dispatchEvent(new Event("change", { bubbles: true }));
      }
    }, fields);
  // Milliseconds from the click to the result line, set once the output is whole.
  const timed = (start) =>
    page.evaluate(
      (start) =>
        new Promise((resolve) => {
          const result = document.getElementById("result");
          delete result.dataset.code;
          const seen = new MutationObserver(() => {
            if (result.dataset.code === undefined) return;
            seen.disconnect();
            resolve({ ms: performance.now() - began, code: Number(result.dataset.code) });
          });
          seen.observe(result, { attributes: true });
          const began = performance.now();
          document.getElementById(start).click();
        }),
      start,
    );
  // The output of the last run: its digests, from the download or the private storage.
  const outputDigests = (stored) => blobDigests(page, way === "stream" ? { stored } : {});
  const times = { create: [], apply: [] };
  // Runs the operation once not counted, then `runs` times into times[op].
  const repeat = async (op, into = times[op], what = op) => {
    for (let i = 0; i <= runs; i++) {
      const run = await timed(`${op}-start`);
      if (run.code !== 0) throw new Error(`${op} ended ${run.code}: ${await page.$eval("#log", (log) => log.textContent)}`);
      if (i > 0) into.push(run.ms);
      note(`${tag} ${way}: ${what} ${run.ms.toFixed(0)} ms${i ? "" : " (not counted)"}`);
    }
  };
  let same = true;
  if (way !== "carried") {
    await page.click("#tab-create");
    await choose({ "create-original": "a", "create-modified": "b" });
    await fill(page, "#create-name", "p.kvt");
    await repeat("create");
    same = (await outputDigests("p.kvt")) === digests(path.join(data, "p.kvt"));
    if (!same) note(`${tag} ${way}: the page's patch is not kvt's`);
    // Through the download, the create on each number of scan workers too.
    for (const count of way === "download" ? scanCounts : []) {
      await page.evaluate((count) => (window.benchScanWorkers = count), count);
      const on = [];
      await repeat("create", on, `create on ${count} scan workers`);
      if ((await outputDigests("p.kvt")) !== digests(path.join(data, "p.kvt"))) {
        note(`${tag} ${way}: the page's patch on ${count} scan workers is not kvt's`);
        same = false;
      }
      scanLines.push(`${tag} create-on-${count} ${mean(on).toFixed(4)} -`);
    }
    await page.evaluate(() => delete window.benchScanWorkers);
    // kvt's patch, the same bytes as the page's (1 MiB: read from the disk's
    // cache, it weighs nothing), and the page's own original.
    await page.click("#tab-apply");
    await (await page.$("#apply-patch")).uploadFile(path.join(data, "p.kvt"));
    await choose({ "apply-source": "a" });
  } else {
    await (await page.$("#apply-source")).uploadFile(path.join(data, "edits.a"));
  }
  await page.waitForFunction(() => /good|bad/.test(document.getElementById("apply-check").className), { timeout: 0 });
  await fill(page, "#apply-name", "out.bin");
  await repeat("apply");
  if ((await outputDigests("out.bin")) !== digests(path.join(data, "edits.b"))) {
    note(`${tag} ${way}: the page's output is not the modified file`);
    same = false;
  }
  // Through the download, the apply on each number of reader workers too.
  for (const count of way === "download" ? scanCounts : []) {
    await page.evaluate((count) => (window.benchReadWorkers = count), count);
    const on = [];
    await repeat("apply", on, `apply on ${count} reader workers`);
    if ((await outputDigests("out.bin")) !== digests(path.join(data, "edits.b"))) {
      note(`${tag} ${way}: the page's output on ${count} reader workers is not the modified file`);
      same = false;
    }
    scanLines.push(`${tag} apply-on-${count} - ${mean(on).toFixed(4)}`);
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  // Figures only for outputs that are kvt's.
  if (same) console.log(`${tag} ${way} ${way === "carried" ? "-" : mean(times.create).toFixed(4)} ${mean(times.apply).toFixed(4)}`);
  else failed = true;
}

const readTimes = {};
const scanLines = []; // "TAG create-on-N CREATE -", printed once every figure is in
if (kvtArg) execFileSync(path.resolve(kvtArg), ["page", "-f", "p.kvt"], { cwd: data });
try {
  for (const name of browserNames) {
    const ways = ["download", "stream", ...(fs.existsSync(path.join(data, "p.html")) ? ["carried"] : [])];
    for (const way of ways) await measure(name, way);
    const tag = name === "chromium" ? "web" : `web-${name}`;
    let best = null;
    for (const parts of workerCounts) {
      const create = mean(readTimes[name][parts].create), apply = mean(readTimes[name][parts].apply);
      console.log(`${tag} read-${parts} ${create.toFixed(4)} ${apply.toFixed(4)}`);
      best = best ? { create: Math.min(best.create, create), apply: Math.min(best.apply, apply) } : { create, apply };
    }
    console.log(`${tag} read ${best.create.toFixed(4)} ${best.apply.toFixed(4)}`);
  }
  for (const line of scanLines) console.log(line);
} finally {
  server.close();
}
process.exit(failed ? 1 : 0);
