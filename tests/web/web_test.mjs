// The page in headless Chromium against the kvt tool: every output the page
// offers is compared byte for byte with kvt's, every log and check line with
// kvt's lines, and the page must make no request once it has loaded and log
// no error on its console. Usage: node web_test.mjs SITE_DIR KVT_BINARY VERDICT_TABLE_WRITER
import { chromium } from "playwright-core";
import { execFileSync, spawnSync } from "node:child_process";
import { createServer } from "node:http";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [site, kvt, verdictWriter] = process.argv.slice(2).map((p) => path.resolve(p));
const largeMiB = Number(process.env.KVT_WEB_LARGE_MIB ?? 1024);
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

// --- Server: the site's files, counted -------------------------------------------
// Requests while a page loads, and requests at any other time.
let loading = false;
const late = [];
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
const server = createServer((req, res) => {
  if (!loading) late.push(req.url);
  const target = path.join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
  if (!target.startsWith(site) || !fs.existsSync(target) || fs.statSync(target).isDirectory()) {
    const index = path.join(target, "index.html");
    if (!fs.existsSync(index)) return res.writeHead(404).end();
    return res.writeHead(200, { "content-type": "text/html" }).end(fs.readFileSync(index));
  }
  res.writeHead(200, { "content-type": types[path.extname(target)] || "application/octet-stream" });
  fs.createReadStream(target).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const executablePath = process.env.KVT_CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const browserArgs = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const browser = await chromium.launch({ executablePath, headless: true, args: browserArgs });

// --- Pages ---------------------------------------------------------------------
const problems = []; // console errors and uncaught exceptions, of every page
const foreign = []; // requests to anywhere but the page's own address

// A page of a private window, or with `profile` of a profile on the disk (in
// that folder), whose private storage is on the disk too, not in memory.
async function openPage({ stream = false, profile = null } = {}) {
  const context = profile
    ? await chromium.launchPersistentContext(profile, { executablePath, headless: true, args: browserArgs, acceptDownloads: true })
    : await browser.newContext({ acceptDownloads: true });
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(address) && !url.startsWith("blob:") && !url.startsWith("data:")) foreign.push(url);
  });
  // The browser's file picker cannot be answered headless: where a test
  // wants the stream, the picker hands out a file of the page's private storage.
  // With stream "failing", the file is refused when the stream closes, as a
  // full disk or a file removed meanwhile would refuse it.
  await page.addInitScript((stream) => {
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
  loading = true;
  await page.goto(address);
  await page.waitForLoadState("networkidle");
  loading = false;
  return page;
}

// How long an operation on the large pair may take on a slow machine.
const slow = 600_000;

// The SHA-256 of each 64 MiB of a file of the page's private storage, and
// of a file here: a file larger than the page's memory is compared all the same.
const sliceBytes = 64 << 20;
const storedDigests = (page, name) =>
  page.evaluate(async ([name, sliceBytes]) => {
    const root = await navigator.storage.getDirectory();
    const stored = await (await root.getFileHandle(name)).getFile(), digests = [];
    for (let at = 0; at < stored.size || at === 0; at += sliceBytes) {
      const digest = await crypto.subtle.digest("SHA-256", await stored.slice(at, at + sliceBytes).arrayBuffer());
      digests.push([...new Uint8Array(digest)].map((x) => x.toString(16).padStart(2, "0")).join(""));
    }
    return digests;
  }, [name, sliceBytes]);
function fileDigests(name) {
  const fd = fs.openSync(file(name), "r"), size = fs.fstatSync(fd).size, digests = [], buffer = Buffer.alloc(sliceBytes);
  for (let at = 0; at < size || at === 0; at += sliceBytes) {
    const n = fs.readSync(fd, buffer, 0, sliceBytes, at);
    digests.push(crypto.createHash("sha256").update(buffer.subarray(0, n)).digest("hex"));
  }
  fs.closeSync(fd);
  return digests;
}

const logOf = async (page) => (await page.locator("#log").textContent()).split("\n").slice(0, -1);

async function choose(page, tab, fields) {
  await page.click(`#tab-${tab}`);
  for (const [id, name] of Object.entries(fields)) await page.setInputFiles(`#${id}`, file(name));
}

// Runs an operation; the bytes offered for download, or null when none is.
async function operate(page, start, name) {
  if (name !== undefined) await page.fill(`#${start.replace("start", "name")}`, name);
  await page.click(`#${start}`);
  await page.waitForFunction(() => document.querySelector("#result").dataset.code !== undefined && !document.querySelector(".start").disabled, null, { timeout: slow });
  const code = Number(await page.locator("#result").getAttribute("data-code"));
  let data = null;
  if (await page.locator("#download").count()) {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download")]);
    const saved = file(`download-${crypto.randomUUID()}`);
    await download.saveAs(saved);
    data = { path: saved, name: download.suggestedFilename() };
  }
  await page.evaluate(() => { delete document.querySelector("#result").dataset.code; });
  return { code, data, log: await logOf(page) };
}

// Waits for the check's verdict in a box and returns its lines.
async function verdict(page, box) {
  await page.waitForFunction((box) => /good|bad/.test(document.querySelector(box).className), `#${box}`, { timeout: slow });
  return (await page.locator(`#${box}`).textContent()).split("\n");
}

const same = (a, b) => fs.readFileSync(a).equals(fs.readFileSync(b));

// --- Cases -----------------------------------------------------------------------
let passed = 0, failedCount = 0;
async function test(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok - ${name}`);
  } catch (error) {
    failedCount++;
    console.log(`FAIL - ${name}\n  ${String(error.stack || error).split("\n").join("\n  ")}`);
  }
}
function expect(ok, what) {
  if (!ok) throw new Error(what);
}
function expectLines(actual, wanted, what) {
  expect(JSON.stringify(actual) === JSON.stringify(wanted), `${what}:\n  page: ${JSON.stringify(actual)}\n  kvt:  ${JSON.stringify(wanted)}`);
}

const page = await openPage();

await test("create: the patch and the log are kvt's", async () => {
  await choose(page, "create", { "create-original": "original.bin", "create-modified": "modified.bin" });
  expect((await page.inputValue("#create-name")) === "modified.bin.kvt", "default patch name");
  const run = await operate(page, "create-start", "made.kvt");
  const kvtRun = runKvt("create", "-f", "made.kvt", "original.bin", "modified.bin");
  expect(run.code === 0 && run.data, "no patch offered");
  expect(run.data.name === "made.kvt", `download named ${run.data.name}`);
  expect(same(run.data.path, file("made.kvt")), "patch differs from kvt's");
  expectLines(run.log, kvtRun.lines, "create log");
  expect(run.log.at(-1).startsWith("Patch size: "), run.log.at(-1));
});

await test("create of a shifted pair: the note and the advice are kvt's", async () => {
  await choose(page, "create", { "create-original": "unshifted.bin", "create-modified": "shifted.bin" });
  const run = await operate(page, "create-start", "shifted.kvt");
  const kvtRun = runKvt("create", "-f", "shifted.kvt", "unshifted.bin", "shifted.bin");
  expect(run.code === 0 && same(run.data.path, file("shifted.kvt")), "patch differs from kvt's");
  expectLines(run.log, kvtRun.lines, "create log");
  expect(run.log.some((line) => line.startsWith("Note: most bytes differ from byte 100 on")), "no note");
  expect(run.log.at(-1).startsWith("The patch is not smaller than the modified file"), run.log.at(-1));
});

// Applies through the page and through kvt; both outputs and logs must agree.
async function applyBoth(patch, source, { bypass = false, name = "out.bin" } = {}) {
  await choose(page, "apply", { "apply-patch": patch, "apply-source": source });
  const check = await verdict(page, "apply-check");
  const kvtCheck = runKvt("check", patch, source);
  expectLines(check, kvtCheck.lines.filter((l) => !/^Reading (patch )?file '/.test(l)), "check lines");
  if (bypass) await page.check("#apply-bypass");
  else await page.uncheck("#apply-bypass");
  const defaultName = await page.inputValue("#apply-name");
  const run = await operate(page, "apply-start", name);
  fs.rmSync(file(name), { force: true });
  const kvtRun = runKvt("apply", ...(bypass ? ["--bypass"] : []), patch, source, name);
  expectLines(run.log, kvtRun.lines, "apply log");
  expect(run.code === kvtRun.code, `page ended ${run.code}, kvt ${kvtRun.code}`);
  if (kvtRun.code === 0 || kvtRun.code === 3) {
    expect(run.data, "no output offered");
    expect(same(run.data.path, file(name)), "output differs from kvt's");
  } else {
    expect(!run.data, "an output was offered");
    expect((await page.locator("#result").textContent()) === "Nothing was written.", "result line");
  }
  return { run, check, defaultName };
}

await test("apply both ways: outputs are kvt's, the default name follows the check", async () => {
  const forward = await applyBoth("patch.kvt", "original.bin", { name: "forward.bin" });
  expect(same(forward.run.data.path, file("modified.bin")), "forward is not the modified file");
  expect(forward.run.log.at(-1) === "The source was the original: the result is the modified file.", forward.run.log.at(-1));
  expect(forward.defaultName === "original-patched.bin", `default name ${forward.defaultName}`);
  const back = await applyBoth("patch.kvt", "modified.bin", { name: "back.bin" });
  expect(same(back.run.data.path, file("original.bin")), "back is not the original");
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
  expect(same(made.data.path, file(`${scripts}.kvt`)), "patch differs from kvt's");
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
    const dataTransfer = await page.evaluateHandle(([name, base64]) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      return transfer;
    }, [name, data.toString("base64")]);
    await page.locator(`[data-drop]:has(#${id})`).dispatchEvent("drop", { dataTransfer });
    expect((await page.evaluate((id) => document.getElementById(id).files[0]?.name, id)) === name, `${id} did not take ${name}`);
  }
  expect((await page.inputValue("#create-name")) === "dropped-b.bin.kvt", "default patch name");
  const run = await operate(page, "create-start");
  const kvtRun = runKvt("create", "-f", "dropped-b.bin.kvt", "dropped-a.bin", "dropped-b.bin");
  expect(run.code === 0 && run.data, "no patch offered");
  expect(same(run.data.path, file("dropped-b.bin.kvt")), "patch differs from kvt's");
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
  expect(forward.run.code === 0 && same(forward.run.data.path, file("wrap-b.bin")), "forward is not the modified file");
  const back = await applyBoth("wrap.kvt", "wrap-b.bin", { name: "wrapped-back.bin" });
  expect(back.run.code === 0 && same(back.run.data.path, file("wrap-a.bin")), "back is not the original");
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
  expect((await streamed.locator("#result").textContent()) === "Written to 'streamed.bin'.", "result line");
  await streamed.context().close();
  // A stream that refuses the file at its close: the page says the output was
  // not written and ends as a failure, whatever the engine's verdict.
  const failing = await openPage({ stream: "failing" });
  await choose(failing, "apply", { "apply-patch": "patch.kvt", "apply-source": "original.bin" });
  await verdict(failing, "apply-check");
  const refused = await operate(failing, "apply-start", "refused.bin");
  expect(refused.code === 1, `a refused stream ended ${refused.code}`);
  expect(refused.log.at(-1) === "Failed! Output file could not be written.", refused.log.at(-1));
  expect((await failing.locator("#result").textContent()) !== "Written to 'refused.bin'.", "result line");
  await failing.context().close();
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
    expect(same(made.data.path, file("big.kvt")), "patch differs from kvt's");
    const { run } = await applyBoth("big.kvt", "big-a.bin", { name: "big-out.bin" });
    expect(spawnSync("cmp", [run.data.path, file("big-b.bin")]).status === 0, "output is not the modified file");
    fs.rmSync(run.data.path);
    // The apply again, through the stream of the file system, into a file
    // of a profile's private storage on the disk.
    const streamed = await openPage({ stream: true, profile: file("profile") });
    await choose(streamed, "apply", { "apply-patch": "big.kvt", "apply-source": "big-a.bin" });
    await verdict(streamed, "apply-check");
    const through = await operate(streamed, "apply-start", "big-streamed.bin");
    expect(through.code === 0 && !through.data, "apply through the stream");
    expectLines(through.log, run.log.map((line) => line.replace("'big-out.bin'", "'big-streamed.bin'")), "stream apply log");
    expect(JSON.stringify(await storedDigests(streamed, "big-streamed.bin")) === JSON.stringify(fileDigests("big-b.bin")), "streamed output is not the modified file");
    await streamed.context().close();
    console.log(`  (${largeMiB} MiB pair: ${((Date.now() - started) / 1000).toFixed(1)} s through the page, both ways of writing, and kvt)`);
  });
}

await test("no request after the page loaded, none elsewhere; the console has no errors", async () => {
  expect(late.length === 0, `requests after load: ${late}`);
  expect(foreign.length === 0, `requests elsewhere: ${foreign}`);
  expect(problems.length === 0, `console: ${problems.join(" | ")}`);
});

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`web: ${passed} passed, ${failedCount} failed`);
process.exit(failedCount ? 1 : 0);
