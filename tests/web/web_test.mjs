// The page in headless Chromium and headless Firefox against the kvt tool:
// every output the page offers is compared byte for byte with kvt's, every
// log and check line with kvt's lines, and the page must make no request once
// it has loaded and log no error on its console. The same for the page that
// kvt page writes, opened from the disk, and for the served page once its
// server has stopped. Usage: node web_test.mjs SITE_DIR KVT_BINARY VERDICT_TABLE_WRITER
// KVT_WEB_BROWSERS chooses the browsers ("chromium firefox" by default).
import puppeteer from "puppeteer-core";
import { execFileSync, spawnSync } from "node:child_process";
import { createServer } from "node:http";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [site, kvt, verdictWriter] = process.argv.slice(2).map((p) => path.resolve(p));
const largeMiB = Number(process.env.KVT_WEB_LARGE_MIB ?? 1024);
const browserNames = (process.env.KVT_WEB_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "kvt-web-"));
const file = (name) => path.join(work, name);

// --- Files ------------------------------------------------------------------
// Deterministic bytes: a xorshift stream, so that every run sees the same pairs.
function bytes(size, seed) {
  const out = Buffer.alloc(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i += 4) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    out.writeUInt32LE(x, Math.min(i, size - 4 < 0 ? 0 : i) === i && i + 4 <= size ? i : 0);
  }
  return out;
}
function edited(data, every, seed) {
  const out = Buffer.from(data);
  for (let i = seed % every; i < out.length; i += every) out[i] ^= 0x5a;
  return out;
}
const A = bytes(3 << 20, 7);
const B = edited(A, 40_000, 11);
fs.writeFileSync(file("original.bin"), A);
fs.writeFileSync(file("modified.bin"), B);
fs.writeFileSync(file("unrelated.bin"), bytes(100_000, 3));
fs.writeFileSync(file("same-size.bin"), edited(A, 1_000_000, 5)); // A's size, not A
fs.writeFileSync(file("empty.bin"), Buffer.alloc(0));
const scripts = "Ünïcödé Ελληνικά Кириллица 日本語 한국어 עברית العربية हिन्दी 🙂.bin";
fs.writeFileSync(file(scripts), B);

// A patch whose positions go back: a run near the end of a 6 MiB pair, then a
// skip that wraps modulo 2^32 to a run near its start, as a patch for files
// under 4 GiB may. Only the in-memory apply builds its output, after the
// stream has written its first mebibytes (more than the worker hands the page
// at once), which the page must drop.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
function crc32(data) {
  let c = 0xffffffff;
  for (const x of data) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function varint(value) { // the KVT format's: 7 bits a byte, the last one marked
  const out = [];
  for (; value > 0x7f; value = Math.floor(value / 128) - 1) out.push(value % 128);
  out.push(value | 0x80);
  return out;
}
const le32 = (value) => [0, 8, 16, 24].map((shift) => (value >>> shift) & 0xff);
const wrapA = bytes(6 << 20, 21), wrapB = Buffer.from(wrapA);
const high = (5 << 20) + 12345, low = 777, run = 16;
for (let i = 0; i < run; i++) {
  wrapB[high + i] ^= 0x5a;
  wrapB[low + i] ^= 0xa5;
}
const wrapHunks = [
  ...varint(high), ...Array(run).fill(0x5a), 0,
  ...varint(2 ** 32 - (high + run + 1) + low), ...Array(run).fill(0xa5), 0,
];
const wrapBody = Buffer.from([...Buffer.from("KVT1"), ...varint(wrapA.length), ...varint(wrapB.length), ...wrapHunks, ...le32(crc32(wrapA)), ...le32(crc32(wrapB))]);
fs.writeFileSync(file("wrap-a.bin"), wrapA);
fs.writeFileSync(file("wrap-b.bin"), wrapB);
fs.writeFileSync(file("wrap.kvt"), Buffer.concat([wrapBody, Buffer.from(le32(crc32(wrapBody)))]));
// 16 bytes inserted near the start: a patch larger than the modified file.
const unshifted = bytes(200_000, 41);
fs.writeFileSync(file("unshifted.bin"), unshifted);
fs.writeFileSync(file("shifted.bin"), Buffer.concat([unshifted.subarray(0, 100), bytes(16, 43), unshifted.subarray(100)]));
// Pairs whose differences meet the seams of the mebibyte chunks that the
// create reads on several workers: a run across a seam, one from just before
// a seam over a whole chunk on into the next, one to the shorter file's end
// that goes on in the longer one; B longer than A, A longer than B, and an
// empty original.
const mebibyte = 1 << 20;
const seamA = bytes(4 * mebibyte, 71), seamB = Buffer.concat([seamA, bytes(3 * mebibyte / 2, 73)]);
for (const [from, to] of [[mebibyte - 5, mebibyte + 5], [2 * mebibyte - 9, 3 * mebibyte + 7], [4 * mebibyte - 3, 4 * mebibyte]])
  for (let i = from; i < to; ++i) seamB[i] ^= 0x5a;
fs.writeFileSync(file("seam-a.bin"), seamA);
fs.writeFileSync(file("seam-b.bin"), seamB);
const createPairs = [
  ["original.bin", "modified.bin"],
  ["seam-a.bin", "seam-b.bin"],
  ["seam-b.bin", "seam-a.bin"],
  ["empty.bin", "seam-b.bin"],
];
// The pair dropped on the fields.
const dropA = bytes(64 << 10, 31), dropB = edited(dropA, 5_000, 2);
fs.writeFileSync(file("dropped-a.bin"), dropA);
fs.writeFileSync(file("dropped-b.bin"), dropB);

// kvt in the test folder, so that its lines name the files as the page does.
function runKvt(...args) {
  const run = spawnSync(kvt, args, { cwd: work, encoding: "utf8" });
  return { code: run.status, lines: run.stdout.split("\n").filter((l, i, all) => i < all.length - 1 || l) };
}
runKvt("create", "-f", "patch.kvt", "original.bin", "modified.bin");
const damaged = fs.readFileSync(file("patch.kvt"));
damaged[Math.floor(damaged.length / 2)] ^= 1;
fs.writeFileSync(file("damaged.kvt"), damaged);
// A small patch set of folders, for kvt page's rules of a set.
for (const side of ["set-a", "set-b"]) {
  fs.mkdirSync(file(side));
  fs.writeFileSync(file(`${side}/f.bin`), side);
}
runKvt("create", "s.kvts", "set-a", "set-b");

// Folders of a set: a changed, an added and a removed file, a file alike in
// both, a nested path, a name in other scripts, and an empty folder on each
// side; "fold-mixed" matches neither version (one file of its own).
const foldScripts = "Ünïcödé Ελληνικά 日本語 🙂.bin";
const folds = {
  "fold-old": { "changed.bin": A.subarray(0, 200_000), "removed.bin": bytes(5_000, 71), "same.txt": Buffer.from("alike\n"), "sub/deeper/nested.bin": dropA, [foldScripts]: bytes(30_000, 73), "empty-old/": null },
  "fold-new": { "changed.bin": B.subarray(0, 200_000), "added.bin": bytes(7_000, 75), "same.txt": Buffer.from("alike\n"), "sub/deeper/nested.bin": dropB, [foldScripts]: edited(bytes(30_000, 73), 900, 1), "empty-new/": null },
};
folds["fold-mixed"] = { ...folds["fold-old"], "changed.bin": bytes(200_000, 77) };
for (const [name, entries] of Object.entries(folds))
  for (const [inner, data] of Object.entries(entries)) {
    const at = file(`${name}/${inner}`);
    fs.mkdirSync(data ? path.dirname(at) : at, { recursive: true });
    if (data) fs.writeFileSync(at, data);
  }
runKvt("create", "fold.kvts", "fold-old", "fold-new");
runKvt("page", "fold.kvts");
fs.writeFileSync(file("flipped-set/fold.kvts"), flipCarried("fold", "flipped-set"));
fs.cpSync(file("fold-old"), file("flipped-set/fold-old"), { recursive: true });
// A folder's tree here: each folder as "path/", each file with its bytes' digest.
function treeOf(root, at = "") {
  const out = [];
  for (const entry of fs.readdirSync(path.join(root, at), { withFileTypes: true })) {
    const inner = at + entry.name;
    if (entry.isDirectory()) out.push(inner + "/", ...treeOf(root, inner + "/"));
    else out.push(`${inner} ${crypto.createHash("sha256").update(fs.readFileSync(path.join(root, inner))).digest("hex")}`);
  }
  return out.sort();
}

// --- Pages that carry their patch ------------------------------------------------------
// The bytes of a page's patch as the page writes them: the element's text,
// its escapes undone. Returns the element's text range and its escape byte.
function carriedRange(html) {
  const open = html.indexOf('id="kvt-patch"'), start = html.indexOf(">", open) + 1;
  const escape = Number(/data-escape="(\d+)"/.exec(html.subarray(open, start).toString("latin1"))[1]);
  return { start, end: html.indexOf("</script>", start), escape };
}
function carriedBytes(html) {
  const { start, end, escape } = carriedRange(html), out = [];
  for (let i = start; i < end; ++i) out.push(html[i] === escape ? { 0x61: escape, 0x62: 13, 0x63: 60 }[html[++i]] : html[i]);
  return Buffer.from(out);
}


// A pair whose patch holds every byte, and each run of them that the HTML
// parser changes or takes for an element's end or a comment's start, for the
// page that carries it.
const parserBytes = Buffer.concat([
  Buffer.from("</script></SCRIPT ><!--<script>-->\r\n\r\r\n<!<//<\x00\x00\x00<", "latin1"),
  Buffer.from(Array.from({ length: 255 }, (_, i) => i + 1)),
]);
const trickyA = bytes(300_000, 51), trickyB = Buffer.from(trickyA);
for (let at = 1000; at + parserBytes.length < trickyB.length; at += 3000)
  for (let i = 0; i < parserBytes.length; ++i) trickyB[at + i] ^= parserBytes[i];
fs.writeFileSync(file("tricky-a.bin"), trickyA);
fs.writeFileSync(file("tricky-b.bin"), trickyB);
runKvt("create", "-f", "tricky.kvt", "tricky-a.bin", "tricky-b.bin");
runKvt("page", "tricky.kvt");
// A file to patch larger than the page reads itself, which its reader
// workers read: B is longer, so that the apply back drops A's tail.
const readsA = bytes(12 << 20, 81);
fs.writeFileSync(file("reads-a.bin"), readsA);
// Changes close together in its first half, far apart in its second, and a tail.
fs.writeFileSync(file("reads-b.bin"), Buffer.concat([edited(readsA.subarray(0, 6 << 20), 100_000, 83), edited(readsA.subarray(6 << 20), 1_000_000, 84), bytes(3 << 19, 85)]));
fs.writeFileSync(file("reads-other.bin"), edited(readsA, 5_000_000, 87)); // A's size, not A
runKvt("create", "-f", "reads.kvt", "reads-a.bin", "reads-b.bin");
runKvt("page", "reads.kvt");
fs.writeFileSync(file("zeros.bin"), Buffer.alloc(1 << 20));
fs.writeFileSync(file("noise.bin"), bytes(1 << 20, 61));
runKvt("create", "-f", "noise.kvt", "zeros.bin", "noise.bin");
runKvt("page", "noise.kvt");
runKvt("page", "patch.kvt");
// A copy of the page of patch.kvt with one byte of its patch flipped, beside
// the damaged patch that copy carries, for kvt's lines on it.
function flipCarried(name, folder) {
  const html = fs.readFileSync(file(`${name}.html`)), { start, end, escape } = carriedRange(html);
  const plain = (b) => ![13, 60, 0x2f, 0x21, escape].includes(b);
  let at = Math.floor((start + end) / 2);
  while (!(plain(html[at]) && plain(html[at] ^ 1) && html[at - 1] !== escape && html[at - 2] !== escape)) ++at;
  html[at] ^= 1;
  fs.mkdirSync(file(folder));
  fs.writeFileSync(file(`${folder}/${name}.html`), html);
  return carriedBytes(html);
}
fs.writeFileSync(file("flipped/patch.kvt"), flipCarried("patch", "flipped"));
fs.copyFileSync(file("original.bin"), file("flipped/original.bin"));

// --- Server: the site's files, counted -------------------------------------------
// Requests while a page loads, and requests at any other time.
let loading = false;
const late = [];
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".webmanifest": "application/manifest+json", ".png": "image/png" };
// `own` are the test's own scripts, by their paths, which are not counted.
function serve(root, own = {}) {
  const sockets = new Set();
  const server = createServer((req, res) => {
    if (own[req.url]) return res.writeHead(200, { "content-type": "text/javascript" }).end(own[req.url]);
    if (!loading) late.push(req.url);
    const target = path.join(root, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (!target.startsWith(root) || !fs.existsSync(target) || fs.statSync(target).isDirectory()) {
      const index = path.join(target, "index.html");
      if (!fs.existsSync(index)) return res.writeHead(404).end();
      return res.writeHead(200, { "content-type": "text/html" }).end(fs.readFileSync(index));
    }
    res.writeHead(200, { "content-type": types[path.extname(target)] || "application/octet-stream" });
    fs.createReadStream(target).pipe(res);
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () =>
      resolve({
        address: `http://127.0.0.1:${server.address().port}/`,
        stop: () => new Promise((done) => { server.close(done); for (const socket of sockets) socket.destroy(); }),
      })));
}
// The page's worker whose helper workers (started from this script too)
// fall silent once asked for chunk 1: the one asked drops its answers (scans
// or reads, which go through its port) to chunk 1 and to each chunk after
// it, telling the page instead.
const droppingWorker = `
const post = self.postMessage.bind(self), answer = MessagePort.prototype.postMessage;
let silent = false;
MessagePort.prototype.postMessage = function (message, transfer) {
  if (!message || !["scanned", "read"].includes(message.type) || !(silent ||= message.chunk === 1)) return answer.call(this, message, transfer);
  post({ type: "dropped" });
};
importScripts("worker.js");`;
const served = await serve(site, { "/dropping-worker.js": droppingWorker });
const address = served.address;
// The test's own files served, for a carried page that is not opened from the disk.
const servedWork = await serve(work);

function browserExecutable(name) {
  const wanted = name === "firefox" ? process.env.KVT_FIREFOX || "firefox-esr" : process.env.KVT_CHROMIUM || "/usr/lib/chromium/chromium";
  return execFileSync("sh", ["-c", `command -v "${wanted}"`], { encoding: "utf8" }).trim();
}
const downloads = file("downloads"), downloadBehavior = { policy: "allow", downloadPath: downloads };
fs.mkdirSync(downloads);
async function launch(name) {
  const common = { headless: true, executablePath: browserExecutable(name), downloadBehavior };
  if (name === "firefox") return puppeteer.launch({ ...common, browser: "firefox" });
  return puppeteer.launch({
    ...common,
    // The system's sandbox refuses a browser run as root, as in a container.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// --- Pages ---------------------------------------------------------------------
const problems = []; // console errors and uncaught exceptions, of every page
const foreign = []; // requests to anywhere but the page's own address
let browser, browserName;

// A page of a context of its own, or with `lasting` of the browser's profile
// on the disk, whose private storage is on the disk too, not in memory. `url`
// is the served page's address by default.
// `kept` waits for the served page's service worker.
// `setUp` runs in the page before its own scripts, given `setUpArgument`.
async function openPage({ stream = false, lasting = false, url = address, kept = url.startsWith("http"), setUp = null, setUpArgument } = {}) {
  const context = lasting ? browser.defaultBrowserContext() : await browser.createBrowserContext({ downloadBehavior });
  const page = await context.newPage();
  page.on("console", (message) => message.type() === "error" && problems.push(`${browserName}: ${message.text()}`));
  page.on("pageerror", (error) => problems.push(`${browserName}: ${error}`));
  page.on("request", (request) => {
    const at = request.url();
    if (!at.startsWith(url) && !at.startsWith(address) && !at.startsWith("blob:")) foreign.push(`${browserName}: ${at}`);
  });
  // The page's offered outputs are kept here by their object URLs, to be
  // compared with kvt's, with every URL the page released.
  await page.evaluateOnNewDocument(() => {
    const made = new Map(), create = URL.createObjectURL, revoke = URL.revokeObjectURL;
    window.kvtBlobs = made;
    window.kvtReleased = [];
    URL.createObjectURL = (blob) => {
      const at = create(blob);
      made.set(at, blob);
      return at;
    };
    URL.revokeObjectURL = (at) => {
      window.kvtReleased.push(at);
      made.delete(at);
      revoke(at);
    };
  });
  // The browser's file picker cannot be answered headless: where a test
  // wants the stream, the picker hands out a file of the page's private storage.
  // With stream "failing", the file is refused when the stream closes, as a
  // full disk or a file removed meanwhile would refuse it.
  await page.evaluateOnNewDocument((stream) => {
    if (!stream) delete window.showSaveFilePicker;
    else
      window.showSaveFilePicker = async ({ suggestedName }) => {
        const root = await navigator.storage.getDirectory();
        window.pickedName = suggestedName;
        const handle = await root.getFileHandle(suggestedName, { create: true });
        if (stream !== "failing") return handle;
        return {
          name: handle.name,
          async createWritable() {
            const writable = await handle.createWritable();
            writable.close = () => Promise.reject(new DOMException("no room", "QuotaExceededError"));
            return writable;
          },
        };
      };
  }, stream);
  if (setUp) await page.evaluateOnNewDocument(setUp, setUpArgument);
  loading = true;
  await page.goto(url, { waitUntil: "networkidle0", timeout: slow });
  // The served page's service worker keeps the site's files before the page
  // counts as loaded: from then on they come from it.
  if (kept)
    await page.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 30_000 }).catch(() => problems.push(`${browserName}: no service worker keeps ${url}`));
  loading = false;
  return page;
}
const closePage = async (page) => {
  const context = page.browserContext();
  await page.close();
  if (context !== browser.defaultBrowserContext()) await context.close();
};

// How long an operation on the large pair may take on a slow machine.
const slow = 600_000;

// The SHA-256 of each 64 MiB of a Blob the page holds (a file of its private
// storage, or an output it offers), and of a file here: a file larger than
// the page's memory is compared all the same.
const sliceBytes = 64 << 20;
const pageDigests = (page, where) =>
  page.evaluate(async ([where, sliceBytes]) => {
    const blob = where.stored
      ? await (await (await navigator.storage.getDirectory()).getFileHandle(where.stored)).getFile()
      : window.kvtBlobs.get(where.url);
    const digests = [];
    for (let at = 0; at < blob.size || at === 0; at += sliceBytes) {
      const digest = await crypto.subtle.digest("SHA-256", await blob.slice(at, at + sliceBytes).arrayBuffer());
      digests.push([...new Uint8Array(digest)].map((x) => x.toString(16).padStart(2, "0")).join(""));
    }
    return digests;
  }, [where, sliceBytes]);
const storedDigests = (page, name) => pageDigests(page, { stored: name });
function fileDigests(name) {
  const fd = fs.openSync(file(name), "r"), size = fs.fstatSync(fd).size, digests = [], buffer = Buffer.alloc(sliceBytes);
  for (let at = 0; at < size || at === 0; at += sliceBytes) {
    const n = fs.readSync(fd, buffer, 0, sliceBytes, at);
    digests.push(crypto.createHash("sha256").update(buffer.subarray(0, n)).digest("hex"));
  }
  fs.closeSync(fd);
  return digests;
}
const sameDigests = (a, b) => JSON.stringify(a) === JSON.stringify(b);

const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);
const logOf = async (page) => (await textOf(page, "#log")).split("\n").slice(0, -1);
const valueOf = (page, selector) => page.$eval(selector, (element) => element.value);
const fill = (page, selector, value) =>
  page.$eval(selector, (element, value) => {
    element.value = value;
    element.dispatchEvent(new Event("input", { bubbles: true }));
  }, value);
const tick = (page, selector, on) => page.$eval(selector, (element, on) => element.checked !== on && element.click(), on);

async function choose(page, tab, fields) {
  if (tab) await page.click(`#tab-${tab}`);
  for (const [id, name] of Object.entries(fields)) {
    const input = await page.$(`#${id}`);
    await input.uploadFile(file(name));
    // The field's change is seen by the page before the next step.
    await page.waitForFunction((id, name) => document.getElementById(id).files[0]?.name === name, {}, id, name);
  }
}

// A folder of the page's private storage, made anew as the folder here.
async function storeFolder(page, name) {
  const entries = Object.entries(folds[name]).map(([inner, data]) => [inner, data && data.toString("base64")]);
  await page.evaluate(async (name, entries) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name, { recursive: true }).catch(() => {});
    const top = await root.getDirectoryHandle(name, { create: true });
    for (const [inner, data] of entries) {
      const parts = inner.split("/").filter(Boolean);
      let dir = top;
      for (const part of data ? parts.slice(0, -1) : parts) dir = await dir.getDirectoryHandle(part, { create: true });
      if (!data) continue;
      const stream = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
      await stream.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await stream.close();
    }
  }, name, entries);
}
// The folder dropped on a field: the browser's entries of a dropped folder,
// stood in for by entries over the folder's files, made in the page.
async function dropFolder(page, id, name) {
  const entries = Object.entries(folds[name]).map(([inner, data]) => [inner, data && data.toString("base64")]);
  await page.evaluate((id, name, entries) => {
    const top = { name, folders: new Map(), files: [] };
    for (const [inner, data] of entries) {
      const parts = inner.split("/").filter(Boolean);
      let dir = top;
      for (const part of data ? parts.slice(0, -1) : parts) {
        if (!dir.folders.has(part)) dir.folders.set(part, { name: part, folders: new Map(), files: [] });
        dir = dir.folders.get(part);
      }
      if (data) dir.files.push(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], parts.at(-1)));
    }
    const fileEntry = (file) => ({ name: file.name, isFile: true, isDirectory: false, file: (done) => done(file) });
    const folderEntry = (dir) => ({ name: dir.name, isFile: false, isDirectory: true, createReader() {
      let read = false;
      return { readEntries(done) {
        done(read ? [] : [...[...dir.folders.values()].map(folderEntry), ...dir.files.map(fileEntry)]);
        read = true;
      } };
    } });
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(drop, "dataTransfer", { value: { files: [new File([], name)], items: [{ webkitGetAsEntry: () => folderEntry(top) }] } });
    document.getElementById(id).closest("[data-drop]").dispatchEvent(drop);
  }, id, name, entries);
  await page.waitForFunction((id, name) => document.getElementById(`${id}-folder`).textContent.startsWith(`Folder '${name}'`), {}, id, name);
}
// The folder picked for a field where the browser offers a directory handle:
// the picker, which cannot be answered headless, hands out the folder of the
// page's private storage.
async function pickFolder(page, id, name) {
  await storeFolder(page, name);
  await page.evaluate(async (name) => {
    const handle = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    window.showDirectoryPicker = async () => handle;
  }, name);
  await page.click(`button.folder[data-for=${id}]`);
  await page.waitForFunction((id, name) => document.getElementById(`${id}-folder`).textContent.startsWith(`Folder '${name}'`), {}, id, name);
}
// A folder of the page's private storage as treeOf gives one here.
const storedTree = (page, name) =>
  page.evaluate(async (name) => {
    const out = [];
    const walk = async (dir, at) => {
      for await (const [inner, handle] of dir.entries()) {
        if (handle.kind === "directory") {
          out.push(at + inner + "/");
          await walk(handle, at + inner + "/");
        } else {
          const digest = await crypto.subtle.digest("SHA-256", await (await handle.getFile()).arrayBuffer());
          out.push(`${at + inner} ${[...new Uint8Array(digest)].map((x) => x.toString(16).padStart(2, "0")).join("")}`);
        }
      }
    };
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(name), "");
    return out.sort();
  }, name);
// The entries of a ZIP archive of stored entries the page offers: path -> bytes (null for a folder).
async function archiveEntries(page, url) {
  const data = Buffer.from(await page.evaluate(async (url) => {
    const bytes = new Uint8Array(await window.kvtBlobs.get(url).arrayBuffer());
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, url), "base64");
  const end = data.lastIndexOf(Buffer.from([0x50, 0x4b, 5, 6])), entries = new Map();
  for (let at = data.readUInt32LE(end + 16), n = data.readUInt16LE(end + 10); n--; ) {
    const nameLength = data.readUInt16LE(at + 28), size = data.readUInt32LE(at + 24), local = data.readUInt32LE(at + 42);
    const name = data.subarray(at + 46, at + 46 + nameLength).toString("utf8");
    const body = data.subarray(local + 30 + data.readUInt16LE(local + 26) + data.readUInt16LE(local + 28)).subarray(0, size);
    expect(crc32(body) === data.readUInt32LE(at + 16), `the CRC-32 of '${name}'`);
    entries.set(name, name.endsWith("/") ? null : body);
    at += 46 + nameLength + data.readUInt16LE(at + 30) + data.readUInt16LE(at + 32);
  }
  return entries;
}

// Runs an operation; the output offered for download, or null when none is:
// its object URL and name.
async function operate(page, start, name) {
  if (name !== undefined) await fill(page, `#${start.replace("start", "name")}`, name);
  await page.click(`#${start}`);
  await page.waitForFunction(() => document.querySelector("#result").dataset.code !== undefined && !document.querySelector(".start").disabled, { timeout: slow });
  const code = Number(await page.$eval("#result", (element) => element.dataset.code));
  const data = await page.evaluate(() => {
    const link = document.querySelector("#download");
    return link && { url: link.href, name: link.download };
  });
  await page.evaluate(() => { delete document.querySelector("#result").dataset.code; });
  return { code, data, log: await logOf(page) };
}
// Whether an output the page offers is byte for byte the file here.
const offers = async (page, data, name) => sameDigests(await pageDigests(page, { url: data.url }), fileDigests(name));

// Waits for the check's verdict in a box and returns its lines.
async function verdict(page, box) {
  await page.waitForFunction((box) => /good|bad/.test(document.querySelector(box).className), { timeout: slow }, `#${box}`);
  return (await textOf(page, `#${box}`)).split("\n");
}

const same = (a, b) => fs.readFileSync(a).equals(fs.readFileSync(b));

// --- Cases -----------------------------------------------------------------------
let passed = 0, failedCount = 0;
async function test(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok - ${browserName}: ${name}`);
  } catch (error) {
    failedCount++;
    console.log(`FAIL - ${browserName}: ${name}\n  ${String(error.stack || error).split("\n").join("\n  ")}`);
  }
}
function expect(ok, what) {
  if (!ok) throw new Error(what);
}
function expectLines(actual, wanted, what) {
  expect(JSON.stringify(actual) === JSON.stringify(wanted), `${what}:\n  page: ${JSON.stringify(actual)}\n  kvt:  ${JSON.stringify(wanted)}`);
}

// Applies through the page and through kvt; both outputs and logs must agree.
// On a carried page (`carried`), the patch is the page's own.
async function applyBoth(patch, source, { bypass = false, name = "out.bin", carried = false } = {}) {
  if (carried) await choose(page, null, { "apply-source": source });
  else await choose(page, "apply", { "apply-patch": patch, "apply-source": source });
  const check = await verdict(page, "apply-check");
  const kvtCheck = runKvt("check", patch, source);
  expectLines(check, kvtCheck.lines.filter((l) => !/^Reading (patch )?file '/.test(l)), "check lines");
  await tick(page, "#apply-bypass", bypass);
  const defaultName = await valueOf(page, "#apply-name");
  const run = await operate(page, "apply-start", name);
  fs.rmSync(file(name), { force: true });
  const kvtRun = runKvt("apply", ...(bypass ? ["--bypass"] : []), patch, source, name);
  expectLines(run.log, kvtRun.lines, "apply log");
  expect(run.code === kvtRun.code, `page ended ${run.code}, kvt ${kvtRun.code}`);
  if (kvtRun.code === 0 || kvtRun.code === 3) {
    expect(run.data, "no output offered");
    expect(await offers(page, run.data, name), "output differs from kvt's");
  } else {
    expect(!run.data, "an output was offered");
    expect((await textOf(page, "#result")) === "Nothing was written.", "result line");
  }
  return { run, check, defaultName };
}


async function servedCases() {

  await test("create: the patch and the log are kvt's", async () => {
    for (const [original, modified] of createPairs) {
      const pair = `${original} to ${modified}`;
      await choose(page, "create", { "create-original": original, "create-modified": modified });
      expect((await valueOf(page, "#create-name")) === `${modified}.kvt`, `${pair}: default patch name`);
      const run = await operate(page, "create-start", "made.kvt");
      const kvtRun = runKvt("create", "-f", "made.kvt", original, modified);
      expect(run.code === 0 && run.data, `${pair}: no patch offered`);
      expect(run.data.name === "made.kvt", `${pair}: download named ${run.data.name}`);
      expect(await offers(page, run.data, "made.kvt"), `${pair}: patch differs from kvt's`);
      expectLines(run.log, kvtRun.lines, `${pair}: create log`);
      expect(run.log.some((line) => line.startsWith("Patch size: ")), `${pair}: no patch size`);
    }
  });

  // A page whose helper workers fall silent as droppingWorker's do, and
  // whose `op` asks for the message's `fields` (the count of workers).
  const openDroppingPage = (op, fields) =>
    openPage({
      setUp: ([op, fields]) => {
        const Page = window.Worker, post = Page.prototype.postMessage;
        window.kvtDropped = 0;
        window.Worker = function (url, options) {
          const worker = new Page(url === "worker.js" ? "dropping-worker.js" : url, options);
          worker.addEventListener("message", ({ data }) => data && data.type === "dropped" && window.kvtDropped++);
          return worker;
        };
        Page.prototype.postMessage = function (message, ...rest) {
          return post.call(this, message && message.op === op ? { ...message, ...fields } : message, ...rest);
        };
      },
      setUpArgument: [op, fields],
    });
  // Runs an operation on a dropping page, which waits for the silent
  // worker's answer a while before it makes the chunk itself.
  const operateDropping = async (dropping, start, name) => {
    let limit;
    const never = new Promise((_, fail) => (limit = setTimeout(() => fail(new Error("the operation never ended")), 180_000)));
    const run = await Promise.race([operate(dropping, start, name), never]).finally(() => clearTimeout(limit));
    expect(await dropping.evaluate(() => window.kvtDropped > 0), "no answer was dropped");
    return run;
  };

  // On four scan workers the pair has six chunks: the silent worker has
  // chunks 1 and 5, asked for at the start.
  await test("create on scan workers, one of which falls silent: kvt's patch and log", async () => {
    const dropping = await openDroppingPage("create", { scanWorkers: 4 });
    try {
      await choose(dropping, "create", { "create-original": "seam-a.bin", "create-modified": "seam-b.bin" });
      const run = await operateDropping(dropping, "create-start", "dropped.kvt");
      const kvtRun = runKvt("create", "-f", "dropped.kvt", "seam-a.bin", "seam-b.bin");
      expect(run.code === 0 && (await offers(dropping, run.data, "dropped.kvt")), "patch differs from kvt's");
      expectLines(run.log, kvtRun.lines, "create log");
    } finally {
      await closePage(dropping);
    }
  });

  await test("create of a shifted pair: the note and the advice are kvt's", async () => {
    await choose(page, "create", { "create-original": "unshifted.bin", "create-modified": "shifted.bin" });
    const run = await operate(page, "create-start", "shifted.kvt");
    const kvtRun = runKvt("create", "-f", "shifted.kvt", "unshifted.bin", "shifted.bin");
    expect(run.code === 0 && await offers(page, run.data, "shifted.kvt"), "patch differs from kvt's");
    expectLines(run.log, kvtRun.lines, "create log");
    expect(run.log.some((line) => line.startsWith("Note: most bytes differ from byte 100 on")), "no note");
    expect(run.log.at(-1).startsWith("The patch is not smaller than the modified file"), run.log.at(-1));
  });

  await test("apply both ways: outputs are kvt's, the default name follows the check", async () => {
    const forward = await applyBoth("patch.kvt", "original.bin", { name: "forward.bin" });
    expect(await offers(page, forward.run.data, "modified.bin"), "forward is not the modified file");
    expect(forward.run.log.at(-1) === "The source was the original: the result is the modified file.", forward.run.log.at(-1));
    expect(forward.defaultName === "original-patched.bin", `default name ${forward.defaultName}`);
    const back = await applyBoth("patch.kvt", "modified.bin", { name: "back.bin" });
    expect(await offers(page, back.run.data, "original.bin"), "back is not the original");
    expect(back.run.log.at(-1) === "The source was the modified file: the result is the original.", back.run.log.at(-1));
    expect(back.defaultName === "modified-original.bin", `default name ${back.defaultName}`);
  });

  await test("refused: a file the patch does not fit, a damaged patch (bypass or not), a checksum without bypass", async () => {
    for (const [patch, source, bypass] of [
      ["patch.kvt", "unrelated.bin", false],
      ["patch.kvt", "unrelated.bin", true],
      ["damaged.kvt", "original.bin", false],
      ["damaged.kvt", "original.bin", true],
      ["damaged.kvt", "same-size.bin", true],
      ["patch.kvt", "same-size.bin", false],
    ]) {
      const { run } = await applyBoth(patch, source, { bypass });
      expect(run.code === 1, `${patch} on ${source} was applied`);
    }
  });

  await test("bypass writes kvt's output with its warning", async () => {
    const { run } = await applyBoth("patch.kvt", "same-size.bin", { bypass: true, name: "bypassed.bin" });
    expect(run.code === 3 && run.log.at(-2).startsWith("Warning! Input checksum is invalid"), run.log.at(-2));
    expect(run.log.at(-1).startsWith("The source was taken for "), run.log.at(-1));
  });

  await test("an empty file, and a name in several scripts, both ways", async () => {
    await choose(page, "create", { "create-original": "empty.bin", "create-modified": scripts });
    const made = await operate(page, "create-start", `${scripts}.kvt`);
    runKvt("create", "-f", `${scripts}.kvt`, "empty.bin", scripts);
    expect(await offers(page, made.data, `${scripts}.kvt`), "patch differs from kvt's");
    expect(made.log[0] === `Creating patch file '${scripts}.kvt' ...`, made.log[0]);
    for (const source of ["empty.bin", scripts]) await applyBoth(`${scripts}.kvt`, source, { name: `from ${source}` });
    const check = await (async () => {
      await choose(page, "check", { "check-patch": `${scripts}.kvt`, "check-file": "empty.bin" });
      return verdict(page, "check-result");
    })();
    expectLines(check, runKvt("check", `${scripts}.kvt`, "empty.bin").lines.slice(2), "check tab");
  });

  await test("files dropped on the fields are taken: the create runs on them", async () => {
    await page.click("#tab-create");
    for (const [id, name, data] of [["create-original", "dropped-a.bin", dropA], ["create-modified", "dropped-b.bin", dropB]]) {
      await page.evaluate(([id, name, base64]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
        document.getElementById(id).closest("[data-drop]").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, [id, name, data.toString("base64")]);
      expect((await page.evaluate((id) => document.getElementById(id).files[0]?.name, id)) === name, `${id} did not take ${name}`);
    }
    expect((await valueOf(page, "#create-name")) === "dropped-b.bin.kvt", "default patch name");
    const run = await operate(page, "create-start");
    const kvtRun = runKvt("create", "-f", "dropped-b.bin.kvt", "dropped-a.bin", "dropped-b.bin");
    expect(run.code === 0 && run.data, "no patch offered");
    expect(await offers(page, run.data, "dropped-b.bin.kvt"), "patch differs from kvt's");
    expectLines(run.log, kvtRun.lines, "create log");
  });

  // The table of verdicts that every reader of the format is held to (the
  // engine's applies, kvt apply, check and info in the kvt tests): the page's
  // check and apply give kvt's lines, exit status and output on every patch of
  // it, from either file, and kvt the table's verdict.
  await test("the table of verdicts: the page gives kvt's verdict on every patch, from either file", async () => {
    execFileSync(verdictWriter, [work]);
    const table = fs.readFileSync(file("table.txt"), "utf8").split("\n").filter(Boolean).map((line) => line.split("\t"));
    expect(table.length > 0, "an empty table");
    for (const [name, verdict, what] of table) {
      for (const side of ["a", "b"]) {
        const where = `${what}, from ${side.toUpperCase()}`;
        try {
          const { run } = await applyBoth(`${name}.kvt`, `${name}-${side}.bin`, { name: `${name}-from-${side}.out` });
          expect((run.code === 0) === (verdict === "ok"), `the page ended ${run.code}, the table says ${verdict}`);
        } catch (error) {
          throw new Error(`${where}: ${error.message}`);
        }
      }
    }
  });

  await test("a patch whose positions go back, both ways", async () => {
    const forward = await applyBoth("wrap.kvt", "wrap-a.bin", { name: "wrapped-forward.bin" });
    expect(forward.run.code === 0 && await offers(page, forward.run.data, "wrap-b.bin"), "forward is not the modified file");
    const back = await applyBoth("wrap.kvt", "wrap-b.bin", { name: "wrapped-back.bin" });
    expect(back.run.code === 0 && await offers(page, back.run.data, "wrap-a.bin"), "back is not the original");
  });

  await test("a file to patch read on reader workers: both ways, another file refused or bypassed", async () => {
    // Two reader workers.
    await page.evaluate(() => {
      const post = (window.kvtPlainPost = Worker.prototype.postMessage);
      Worker.prototype.postMessage = function (message, ...rest) {
        return post.call(this, message && message.op === "apply" ? { ...message, readWorkers: 2 } : message, ...rest);
      };
    });
    try {
      const forward = await applyBoth("reads.kvt", "reads-a.bin", { name: "reads-forward.bin" });
      expect(forward.run.code === 0 && await offers(page, forward.run.data, "reads-b.bin"), "forward is not the modified file");
      const back = await applyBoth("reads.kvt", "reads-b.bin", { name: "reads-back.bin" });
      expect(back.run.code === 0 && await offers(page, back.run.data, "reads-a.bin"), "back is not the original");
      for (const bypass of [true, false]) await applyBoth("reads.kvt", "reads-other.bin", { bypass, name: "reads-other-out.bin" });
    } finally {
      await page.evaluate(() => window.kvtPlainPost && (Worker.prototype.postMessage = window.kvtPlainPost));
    }
  });

  // On two reader workers the file has four chunks: the silent worker has
  // chunks 1 and 3.
  await test("apply on reader workers, one of which falls silent: kvt's output and log", async () => {
    const dropping = await openDroppingPage("apply", { readWorkers: 2 });
    try {
      await choose(dropping, "apply", { "apply-patch": "reads.kvt", "apply-source": "reads-a.bin" });
      await verdict(dropping, "apply-check");
      const run = await operateDropping(dropping, "apply-start", "reads-dropped.bin");
      fs.rmSync(file("reads-dropped.bin"), { force: true });
      const kvtRun = runKvt("apply", "reads.kvt", "reads-a.bin", "reads-dropped.bin");
      expect(run.code === 0 && (await offers(dropping, run.data, "reads-b.bin")), "output is not the modified file");
      expectLines(run.log, kvtRun.lines, "apply log");
    } finally {
      await closePage(dropping);
    }
  });

  await test("the stream of the file system: create and apply written through it", async () => {
    const streamed = await openPage({ stream: true });
    await choose(streamed, "create", { "create-original": "original.bin", "create-modified": "modified.bin" });
    const made = await operate(streamed, "create-start", "streamed.kvt");
    expect(made.code === 0 && !made.data, "create through the stream");
    expect(JSON.stringify(await storedDigests(streamed, "streamed.kvt")) === JSON.stringify(fileDigests("patch.kvt")), "streamed patch is not kvt's");
    await choose(streamed, "apply", { "apply-patch": "patch.kvt", "apply-source": "original.bin" });
    await verdict(streamed, "apply-check");
    const run = await operate(streamed, "apply-start", "streamed.bin");
    expect(run.code === 0 && !run.data, "apply through the stream");
    expect(JSON.stringify(await storedDigests(streamed, "streamed.bin")) === JSON.stringify(fileDigests("modified.bin")), "streamed output is not the modified file");
    expect((await textOf(streamed, "#result")) === "Written to 'streamed.bin'.", "result line");
    await closePage(streamed);
    // A stream that refuses the file at its close: the page says the output was
    // not written and ends as a failure, whatever the engine's verdict.
    const failing = await openPage({ stream: "failing" });
    await choose(failing, "apply", { "apply-patch": "patch.kvt", "apply-source": "original.bin" });
    await verdict(failing, "apply-check");
    const refused = await operate(failing, "apply-start", "refused.bin");
    expect(refused.code === 1, `a refused stream ended ${refused.code}`);
    expect(refused.log.at(-1) === "Failed! Output file could not be written.", refused.log.at(-1));
    expect((await textOf(failing, "#result")) !== "Written to 'refused.bin'.", "result line");
    await closePage(failing);
  });

  await test("keyboard and labels: every control is named, tabs follow the arrow keys", async () => {
    const unnamed = await page.evaluate(() =>
      [...document.querySelectorAll("input, button, progress, [role=log]")]
        .filter((c) => !(c.labels && c.labels.length) && !c.getAttribute("aria-label") && !c.textContent.trim())
        .map((c) => c.id));
    expect(unnamed.length === 0, `unlabelled: ${unnamed}`);
    await page.focus("#tab-apply");
    await page.keyboard.press("ArrowRight");
    expect(await page.evaluate(() => document.activeElement.id === "tab-create" && !document.querySelector("#panel-create").hidden), "ArrowRight");
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement.id === "create-original"), "Tab into the panel");
  });

  if (largeMiB > 0) {
    await test(`a generated pair of ${largeMiB} MiB, both ways, the apply also through the stream`, async () => {
      const size = largeMiB << 20;
      const big = fs.openSync(file("big-a.bin"), "w"), bigB = fs.openSync(file("big-b.bin"), "w");
      const piece = bytes(1 << 20, 99);
      for (let i = 0; i < largeMiB; i++) {
        piece.writeUInt32LE(i, 0);
        fs.writeSync(big, piece);
        if (i % 64 === 17) piece[4096] ^= 0xff;
        fs.writeSync(bigB, piece);
        if (i % 64 === 17) piece[4096] ^= 0xff;
      }
      fs.closeSync(big);
      fs.closeSync(bigB);
      expect(fs.statSync(file("big-a.bin")).size === size, "pair size");
      const started = Date.now();
      await choose(page, "create", { "create-original": "big-a.bin", "create-modified": "big-b.bin" });
      const made = await operate(page, "create-start", "big.kvt");
      runKvt("create", "-f", "big.kvt", "big-a.bin", "big-b.bin");
      expect(await offers(page, made.data, "big.kvt"), "patch differs from kvt's");
      const { run } = await applyBoth("big.kvt", "big-a.bin", { name: "big-out.bin" });
      expect(await offers(page, run.data, "big-b.bin"), "output is not the modified file");
      // The apply again, through the stream of the file system, into a file
      // of a profile's private storage on the disk.
      const streamed = await openPage({ stream: true, lasting: true });
      await choose(streamed, "apply", { "apply-patch": "big.kvt", "apply-source": "big-a.bin" });
      await verdict(streamed, "apply-check");
      const through = await operate(streamed, "apply-start", "big-streamed.bin");
      expect(through.code === 0 && !through.data, "apply through the stream");
      expectLines(through.log, run.log.map((line) => line.replace("'big-out.bin'", "'big-streamed.bin'")), "stream apply log");
      expect(JSON.stringify(await storedDigests(streamed, "big-streamed.bin")) === JSON.stringify(fileDigests("big-b.bin")), "streamed output is not the modified file");
      await closePage(streamed);
      console.log(`  (${largeMiB} MiB pair: ${((Date.now() - started) / 1000).toFixed(1)} s through the page, both ways of writing, and kvt)`);
    });
  }

}

// Applies fold.kvts through the page (on a carried page, its own set) to a
// folder of neither version, refused, then to the old folder, which becomes
// the new one: in its directory handle where the browser offers one, in the
// archive of its changes otherwise. Every line is kvt's.
async function applySet(page, carried, into) {
    const foldLog = (...args) => runKvt(...args).lines;
    const checkLines = (...args) => foldLog("check", ...args).filter((l) => !/^Reading (patch )?file '/.test(l));
    if (!carried) await choose(page, "apply", { "apply-patch": "fold.kvts" });
    await into(page, "apply-source", "fold-mixed");
    await verdict(page, "apply-check");
    const refused = await operate(page, "apply-start");
    expectLines(refused.log, foldLog("apply", "fold.kvts", "fold-mixed"), "refusal log");
    expect(refused.code === 1 && !refused.data && (await textOf(page, "#result")) === "Nothing was written.", "the folder of neither was written");

    await into(page, "apply-source", "fold-old");
    expectLines(await verdict(page, "apply-check"), checkLines("fold.kvts", "fold-old"), "check lines");
    expect((await valueOf(page, "#apply-name")) === "fold-old.zip", await valueOf(page, "#apply-name"));
    const run = await operate(page, "apply-start");
    fs.rmSync(file("fold-run"), { recursive: true, force: true });
    fs.cpSync(file("fold-old"), file("fold-run"), { recursive: true });
    const kvtRun = runKvt("apply", "fold.kvts", "fold-run");
    expectLines(run.log, kvtRun.lines.map((line) => line.replaceAll("fold-run", "fold-old")), "apply log");
    expect(run.code === 0, `the apply ended ${run.code}`);
    const wanted = treeOf(file("fold-new"));
    if (into === pickFolder) {
      expect((await textOf(page, "#result")) === "Written into the folder 'fold-old'.", await textOf(page, "#result"));
      expectLines(await storedTree(page, "fold-old"), wanted, "the folder after the apply");
    } else {
      // The archive over a copy of the old folder, and the files it names
      // removed, make the new folder.
      const note = await textOf(page, "#result");
      const why = browserName === "chromium"
        ? "The page cannot write into a folder dropped here: the new and changed files are offered as one archive. Choose the folder with \u201cChoose a folder\u201d to update it in place."
        : "This browser cannot write into a folder: the new and changed files are offered as one archive.";
      expect(note.startsWith(`${why} Remove these from the folder: `), note);
      expect((await textOf(page, "#apply-source-note")) === why, "the field says nothing of the archive");
      fs.rmSync(file("fold-run"), { recursive: true });
      fs.cpSync(file("fold-old"), file("fold-run"), { recursive: true });
      for (const [inner, body] of await archiveEntries(page, run.data.url)) {
        if (body === null) fs.mkdirSync(file(`fold-run/${inner}`), { recursive: true });
        else fs.writeFileSync(file(`fold-run/${inner}`), body);
      }
      for (const [, inner] of note.split(" Download '")[0].matchAll(/'([^']+)'/g)) fs.rmSync(file(`fold-run/${inner}`), { recursive: true });
      expectLines(treeOf(file("fold-run")), wanted, "the old folder with the archive");
    }
    fs.rmSync(file("fold-run"), { recursive: true });
}

// --- Folder sets on the served page ------------------------------------------------
async function setCases() {
  const foldLog = (...args) => runKvt(...args).lines;
  const checkLines = (...args) => foldLog("check", ...args).filter((l) => !/^Reading (patch )?file '/.test(l));

  await test("create a set from two folders: kvt's set and log", async () => {
    await page.click("#tab-create");
    await dropFolder(page, "create-original", "fold-old");
    await dropFolder(page, "create-modified", "fold-new");
    expect((await valueOf(page, "#create-name")) === "fold-new.kvts", await valueOf(page, "#create-name"));
    const run = await operate(page, "create-start", "made.kvts");
    const kvtRun = runKvt("create", "-f", "made.kvts", "fold-old", "fold-new");
    expect(run.code === 0 && run.data && (await offers(page, run.data, "made.kvts")), "the set differs from kvt's");
    expectLines(run.log, kvtRun.lines, "create log");
    // The same folders saved as a page that applies itself: kvt page's own.
    await tick(page, "#create-page", true);
    const made = await operate(page, "create-start", "fold-new.html");
    runKvt("create", "-f", "fold-new.kvts", "fold-old", "fold-new");
    runKvt("page", "-f", "fold-new.kvts");
    expect(made.code === 0 && (await offers(page, made.data, "fold-new.html")), "the page differs from kvt page's");
    await tick(page, "#create-page", false);
  });

  await test("check a set: the old folder, the new folder and one that matches neither", async () => {
    await choose(page, "check", { "check-patch": "fold.kvts" });
    for (const name of ["fold-old", "fold-new", "fold-mixed"]) {
      await page.evaluate(() => { document.querySelector("#check-result").className = "check"; });
      await dropFolder(page, "check-file", name);
      expectLines(await verdict(page, "check-result"), checkLines("fold.kvts", name), `check of ${name}`);
    }
  });

  // Only Chromium offers the directory handle; in Firefox the changes come as an archive.
  await test("apply a set in place: kvt's log, the folder becomes the new one; a folder of neither is refused", () => applySet(page, false, browserName === "chromium" ? pickFolder : dropFolder));
}

// --- The two faults of the status --------------------------------------------------
async function statusCases() {
  await test("each result is released once saved or replaced", async () => {
    const first = await applyBoth("patch.kvt", "original.bin", { name: "first.bin" });
    const second = await applyBoth("patch.kvt", "modified.bin", { name: "second.bin" });
    const released = () => page.evaluate(() => window.kvtReleased);
    expect((await released()).includes(first.run.data.url), "the replaced result is still held");
    expect(!(await released()).includes(second.run.data.url), "the result on screen was released");
    await page.click("#download");
    await page.waitForFunction((at) => window.kvtReleased.includes(at), { timeout: 20_000 }, second.run.data.url);
    expect((await textOf(page, "#result")) === "Handed to the browser's downloads as 'second.bin'.", await textOf(page, "#result"));
    expect(!(await page.$("#download")), "the link stays after its release");
    // The browser saved the bytes all the same.
    const saved = path.join(downloads, "second.bin");
    for (let wait = 0; wait < 200 && !fs.existsSync(saved); ++wait) await new Promise((done) => setTimeout(done, 100));
    expect(fs.existsSync(saved) && same(saved, file("original.bin")), `the download is not the original: ${fs.readdirSync(downloads)}`);
    fs.rmSync(saved);
  });

  // Where a result is made of the file patched and the changes, the file's
  // bytes are read when the result is saved: a file changed since must then
  // be refused, never taken into a result the page called verified.
  await test("the file patched changes before the result is read: the result is kvt's or refused, never other bytes", async () => {
    fs.copyFileSync(file("reads-a.bin"), file("changing.bin"));
    const { run } = await applyBoth("reads.kvt", "changing.bin", { name: "before-change.bin" });
    const bytes = fs.readFileSync(file("changing.bin"));
    for (let at = 0; at < bytes.length; at += 4096) bytes[at] ^= 1;
    fs.writeFileSync(file("changing.bin"), bytes);
    const read = await pageDigests(page, { url: run.data.url }).catch((error) => error);
    if (read instanceof Error) expect(/NotReadable|NotFound/.test(String(read)), `reading the result: ${read}`);
    else expect(sameDigests(read, fileDigests("before-change.bin")), "the result holds the changed file's bytes");
  });

  await test("a check on another tab takes the status over: its title and lines, no earlier result", async () => {
    const { run } = await applyBoth("patch.kvt", "original.bin", { name: "before.bin" });
    expect(run.data, "no result to replace");
    await choose(page, "check", { "check-patch": "patch.kvt", "check-file": "modified.bin" });
    await verdict(page, "check-result");
    expect((await textOf(page, "#status-title")) === "KVT : Check patch", await textOf(page, "#status-title"));
    expectLines(await logOf(page), runKvt("check", "patch.kvt", "modified.bin").lines, "status log");
    expect((await textOf(page, "#result")) === "" && !(await page.$("#download")), "the apply's result stays");
    expect((await page.$eval("#progress", (bar) => bar.value)) === 1, "progress bar");
  });
}

// --- Pages that carry their patch ------------------------------------------------------
async function carriedCases() {
  const pageUrl = (name) => `file://${file(name)}`;

  await test("kvt page: the page carries the patch nearly as it is, and kvt's rules of outputs", async () => {
    const html = fs.readFileSync(file("patch.html"));
    expect(carriedBytes(html).equals(fs.readFileSync(file("patch.kvt"))), "the page's bytes are not the patch");
    expect(carriedBytes(fs.readFileSync(file("tricky.html"))).equals(fs.readFileSync(file("tricky.kvt"))), "the page's bytes are not the patch of tricky bytes");
    // A patch of random bytes grows by its escapes, one byte in 128 or so.
    const noise = fs.readFileSync(file("noise.html")), noisePatch = fs.readFileSync(file("noise.kvt"));
    const template = fs.statSync(path.join(site, "kvt-page-template.html")).size;
    expect(carriedBytes(noise).equals(noisePatch), "the page's bytes are not the patch of random bytes");
    expect(noise.length - template < noisePatch.length * 1.01 + 200, `a page of ${noise.length} bytes for a patch of ${noisePatch.length}`);
    const again = spawnSync(kvt, ["page", "patch.kvt", "-o", "patch.html"], { cwd: work, encoding: "utf8" });
    expect(again.status === 2 && again.stderr.startsWith("kvt: the page 'patch.html' exists already; -f replaces it"), again.stderr);
    const refused = spawnSync(kvt, ["page", "damaged.kvt"], { cwd: work, encoding: "utf8" });
    expect(refused.status === 1 && refused.stdout === "Failed! The patch is damaged: a page carries only a whole patch.\n" && !fs.existsSync(file("damaged.html")), refused.stdout);
    const set = spawnSync(kvt, ["page", "-f", "s.kvts"], { cwd: work, encoding: "utf8" });
    expect(set.status === 0 && carriedBytes(fs.readFileSync(file("s.html"))).equals(fs.readFileSync(file("s.kvts"))), `status ${set.status}`);
    expect(/^Page 's\.html' written, .*: opened in a browser, it applies the patch set 's\.kvts' to the folder chosen there\.\n$/.test(set.stdout), set.stdout);
    const setCopy = fs.readFileSync(file("s.kvts"));
    setCopy[setCopy.length - 2] ^= 1;
    fs.writeFileSync(file("s-damaged.kvts"), setCopy);
    const damagedSet = spawnSync(kvt, ["page", "s-damaged.kvts"], { cwd: work, encoding: "utf8" });
    expect(damagedSet.status === 1 && damagedSet.stdout === "Failed! The patch is damaged: a page carries only a whole patch.\n" && !fs.existsSync(file("s-damaged.html")), damagedSet.stdout);
    // A patch past what a page carries, as a file of holes.
    fs.truncateSync(fs.openSync(file("huge.kvt"), "w"), (256 << 20) + 1);
    const huge = spawnSync(kvt, ["page", "huge.kvt"], { cwd: work, encoding: "utf8" });
    expect(huge.status === 1 && !fs.existsSync(file("huge.html")), `status ${huge.status}`);
    expect(huge.stdout === "Failed! The patch is 268,435,457 bytes (256 MiB); a page carries a patch of at most 256 MiB. Send the patch itself, to be applied with kvt or on the served page.\n", huge.stdout);
    fs.rmSync(file("huge.kvt"));
  });

  await test("the carried page from the disk: both ways, byte for byte with kvt, a file it was not made for refused", async () => {
    page = await openPage({ url: pageUrl("patch.html") });
    expect((await textOf(page, "#carried-what")).startsWith("The patch 'patch.kvt' (" + fs.statSync(file("patch.kvt")).size.toLocaleString("en-US") + " bytes) turns its original"), await textOf(page, "#carried-what"));
    const forward = await applyBoth("patch.kvt", "original.bin", { name: "carried-forward.bin", carried: true });
    expect(forward.run.code === 0 && (await offers(page, forward.run.data, "modified.bin")), "forward is not the modified file");
    const back = await applyBoth("patch.kvt", "modified.bin", { name: "carried-back.bin", carried: true });
    expect(back.run.code === 0 && (await offers(page, back.run.data, "original.bin")), "back is not the original");
    for (const [source, bypass] of [["unrelated.bin", false], ["same-size.bin", false], ["same-size.bin", true]]) await applyBoth("patch.kvt", source, { bypass, carried: true });
    await closePage(page);
  });

  // The page starts the helper workers that its worker asks for, and the
  // worker asks the page to stop those that fail to start or fall silent.
  await test("the carried page from the disk reads the file to patch on helper workers", async () => {
    page = await openPage({
      url: pageUrl("reads.html"),
      setUp: () => {
        const Page = window.Worker;
        window.kvtWorkers = { started: 0, stopped: 0 };
        window.Worker = function (url, options) {
          const worker = new Page(url, options);
          window.kvtWorkers.started++;
          worker.addEventListener("message", ({ data }) => data && data.type === "stop-helper" && window.kvtWorkers.stopped++);
          return worker;
        };
      },
    });
    const { run } = await applyBoth("reads.kvt", "reads-a.bin", { name: "carried-reads.bin", carried: true });
    expect(run.code === 0 && (await offers(page, run.data, "reads-b.bin")), "the output is not the modified file");
    const workers = await page.evaluate(() => window.kvtWorkers);
    expect(workers.started > 1 && workers.stopped === 0, `workers started ${workers.started} (the page's own among them), stopped ${workers.stopped}`);
    await closePage(page);
  });

  await test("the carried page of every byte the HTML parser would change", async () => {
    page = await openPage({ url: pageUrl("tricky.html") });
    const { run } = await applyBoth("tricky.kvt", "tricky-a.bin", { name: "tricky-out.bin", carried: true });
    expect(run.code === 0 && (await offers(page, run.data, "tricky-b.bin")), "the output is not the modified file");
    await closePage(page);
  });

  await test("a damaged copy of the carried page (one byte of its patch flipped) is never applied", async () => {
    page = await openPage({ url: pageUrl("flipped/patch.html") });
    await choose(page, null, { "apply-source": "original.bin" });
    const check = await verdict(page, "apply-check");
    const lines = (...args) => spawnSync(kvt, args, { cwd: file("flipped"), encoding: "utf8" }).stdout.split("\n").slice(0, -1);
    expectLines(check, lines("check", "patch.kvt", "original.bin").filter((l) => !/^Reading (patch )?file '/.test(l)), "check lines");
    for (const bypass of [false, true]) {
      await tick(page, "#apply-bypass", bypass);
      const run = await operate(page, "apply-start", "flipped-out.bin");
      expect(run.code === 1 && !run.data, `the damaged page applied (bypass ${bypass})`);
      expectLines(run.log, lines("apply", ...(bypass ? ["--bypass"] : []), "patch.kvt", "original.bin", "flipped-out.bin"), "apply log");
    }
    await closePage(page);
  });

  // Chromium gives a page opened from the disk no private storage, which
  // stands in for the folder picked: there the page's directory handle is
  // tried on the page served, beside the archive from the disk.
  await test("the carried page of a set from the disk: its list is kvt info's, it applies as kvt does", async () => {
    const ways = [[pageUrl("fold.html"), dropFolder]];
    if (browserName === "chromium") ways.push([servedWork.address + "fold.html", pickFolder]);
    for (const [url, into] of ways) {
      page = await openPage({ url, kept: false });
      const listed = runKvt("info", "fold.kvts").lines.filter((l) => /^(changed|added|removed) /.test(l));
      await page.waitForFunction(() => document.querySelector("#carried-list").textContent !== "");
      expectLines((await textOf(page, "#carried-list")).split("\n"), listed, "the list of changes");
      await applySet(page, true, into);
      await closePage(page);
    }
  });

  await test("a damaged copy of a set's page (one byte of its set flipped) is never applied", async () => {
    page = await openPage({ url: pageUrl("flipped-set/fold.html") });
    const lines = (...args) => spawnSync(kvt, args, { cwd: file("flipped-set"), encoding: "utf8" }).stdout.split("\n").slice(0, -1);
    await dropFolder(page, "apply-source", "fold-old");
    expectLines(await verdict(page, "apply-check"), lines("check", "fold.kvts", "fold-old").filter((l) => !/^Reading (patch )?file '/.test(l)), "check lines");
    for (const bypass of [false, true]) {
      await tick(page, "#apply-bypass", bypass);
      const run = await operate(page, "apply-start");
      expect(run.code === 1 && !run.data, `the damaged page applied (bypass ${bypass})`);
      expectLines(run.log, lines("apply", ...(bypass ? ["--bypass"] : []), "fold.kvts", "fold-old"), "apply log");
    }
    await closePage(page);
  });

  await test("the create tab saves a page that applies itself: kvt page's own", async () => {
    page = await openPage();
    await choose(page, "create", { "create-original": "original.bin", "create-modified": "modified.bin" });
    await tick(page, "#create-page", true);
    expect((await valueOf(page, "#create-name")) === "modified.bin.html", await valueOf(page, "#create-name"));
    const run = await operate(page, "create-start");
    runKvt("create", "-f", "modified.bin.kvt", "original.bin", "modified.bin");
    runKvt("page", "-f", "modified.bin.kvt");
    expect(run.code === 0 && (await offers(page, run.data, "modified.bin.html")), "the page differs from kvt page's");
    expect(run.log[0] === "Creating patch file 'modified.bin.kvt' ...", run.log[0]);
    await closePage(page);
  });
}

// --- The served page without its server ---------------------------------------------
async function offlineCases() {
  await test("the served page once visited works with its server stopped: it creates and applies", async () => {
    const own = await serve(site);
    page = await openPage({ url: own.address });
    expect(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)), "no service worker keeps the page");
    await own.stop();
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => navigator.serviceWorker.controller);
    await choose(page, "create", { "create-original": "original.bin", "create-modified": "modified.bin" });
    const made = await operate(page, "create-start", "offline.kvt");
    expect(made.code === 0 && (await offers(page, made.data, "patch.kvt")), "the patch is not kvt's");
    const { run } = await applyBoth("patch.kvt", "original.bin", { name: "offline.bin" });
    expect(run.code === 0 && (await offers(page, run.data, "modified.bin")), "the output is not the modified file");
    const manifest = await page.evaluate(() => document.querySelector("link[rel=manifest]").href);
    expect(manifest.endsWith("/manifest.webmanifest"), manifest);
    await closePage(page);
  });
}

let page;
for (browserName of browserNames) {
  browser = await launch(browserName);
  page = await openPage();
  await servedCases();
  await setCases();
  await statusCases();
  await closePage(page);
  await carriedCases();
  await offlineCases();
  await browser.close();
}

browserName = browserNames.join(", ");
await test("no request after the page loaded, none elsewhere; the console has no errors", async () => {
  // The browser itself asks for the service worker again on a visit, to see
  // whether it changed; the page asks for nothing.
  const asked = late.filter((url) => url !== "/service-worker.js");
  expect(asked.length === 0, `requests after load: ${asked}`);
  expect(foreign.length === 0, `requests elsewhere: ${foreign}`);
  expect(problems.length === 0, `console: ${problems.join(" | ")}`);
});


await served.stop();
await servedWork.stop();
fs.rmSync(work, { recursive: true, force: true });
console.log(`web: ${passed} passed, ${failedCount} failed`);
process.exit(failedCount ? 1 : 0);
