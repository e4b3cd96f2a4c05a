// The page in headless Chromium against the kvt tool: every output the page
// offers is compared byte for byte with kvt's, every log and check line with
// kvt's lines, and the page must make no request once it has loaded and log
// no error on its console. Usage: node web_test.mjs SITE_DIR KVT_BINARY
import { chromium } from "playwright-core";
import { execFileSync, spawnSync } from "node:child_process";
import { createServer } from "node:http";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [site, kvt] = process.argv.slice(2).map((p) => path.resolve(p));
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
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

// --- Pages ---------------------------------------------------------------------
const problems = []; // console errors and uncaught exceptions, of every page
const foreign = []; // requests to anywhere but the page's own address

async function openPage({ stream = false } = {}) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.on("console", (message) => message.type() === "error" && problems.push(message.text()));
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(address) && !url.startsWith("blob:") && !url.startsWith("data:")) foreign.push(url);
  });
  // The browser's file picker cannot be answered headless: where a test
  // wants the stream, the picker hands out a file of the page's private storage.
  await page.addInitScript((stream) => {
    if (!stream) delete window.showSaveFilePicker;
    else
      window.showSaveFilePicker = async ({ suggestedName }) => {
        const root = await navigator.storage.getDirectory();
        window.pickedName = suggestedName;
        return root.getFileHandle(suggestedName, { create: true });
      };
  }, stream);
  loading = true;
  await page.goto(address);
  await page.waitForLoadState("networkidle");
  loading = false;
  return page;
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
  await page.waitForFunction(() => document.querySelector("#result").dataset.code !== undefined && !document.querySelector(".start").disabled);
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
  await page.waitForFunction((box) => /good|bad/.test(document.querySelector(box).className), `#${box}`);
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
  expectLines(run.log, kvtRun.lines.slice(0, run.log.length), "create log");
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
  // kvt adds which way the patch went; the status window, and the page, do not.
  kvtRun.lines = kvtRun.lines.filter((line) => !line.startsWith("The source was "));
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
  expect(forward.defaultName === "original-patched.bin", `default name ${forward.defaultName}`);
  const back = await applyBoth("patch.kvt", "modified.bin", { name: "back.bin" });
  expect(same(back.run.data.path, file("original.bin")), "back is not the original");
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
  expect(run.code === 3 && run.log.at(-1).startsWith("Warning! Input checksum is invalid"), run.log.at(-1));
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

await test("the stream of the file system: create and apply written through it", async () => {
  const streamed = await openPage({ stream: true });
  await choose(streamed, "apply", { "apply-patch": "patch.kvt", "apply-source": "original.bin" });
  await verdict(streamed, "apply-check");
  const run = await operate(streamed, "apply-start", "streamed.bin");
  expect(run.code === 0 && !run.data, "apply through the stream");
  const digest = await streamed.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const data = await (await (await root.getFileHandle("streamed.bin")).getFile()).arrayBuffer();
    return Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)));
  });
  const wanted = [...crypto.createHash("sha256").update(B).digest()];
  expect(JSON.stringify(digest) === JSON.stringify(wanted), "streamed output is not the modified file");
  expect((await streamed.locator("#result").textContent()) === "Written to 'streamed.bin'.", "result line");
  await streamed.context().close();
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
  await test(`a generated pair of ${largeMiB} MiB, both ways`, async () => {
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
    console.log(`  (${largeMiB} MiB pair: ${((Date.now() - started) / 1000).toFixed(1)} s through the page and kvt)`);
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
