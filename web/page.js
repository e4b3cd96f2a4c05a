// The page: the files the user chooses or drops, the three operations, the
// status window with its log and progress bar, and the output offered as a
// download. The engine runs in worker.js; the page only talks to it.
"use strict";

const $ = (id) => document.getElementById(id);
const worker = new Worker("worker.js");
let job = null; // the operation running: its message handlers

worker.onmessage = (event) => job && job.message(event.data);
worker.onerror = (event) => job && job.fail(event.message || "The engine stopped.");

// One operation at a time, in the order asked; resolves with the worker's
// last message.
let queue = Promise.resolve();
function run(request, handlers = {}) {
  const next = queue.then(() => runNow(request, handlers));
  queue = next.catch(() => {});
  return next;
}
function runNow(request, handlers) {
  return new Promise((resolve, reject) => {
    job = {
      message(data) {
        if (data.type === "done" || data.type === "check") {
          job = null;
          resolve(data);
        } else if (handlers[data.type]) handlers[data.type](data);
      },
      fail(text) {
        job = null;
        reject(new Error(text));
      },
    };
    worker.postMessage(request);
  });
}

// The names the flows see are the files' own; two inputs of one name are told
// apart by a number, as the log would otherwise name two files alike.
function inputsOf(files) {
  const used = new Set();
  return files.map((file) => {
    const base = file.name || "file";
    let name = base;
    for (let n = 2; used.has(name); ++n) name = `${base} (${n})`;
    used.add(name);
    return { name, file };
  });
}

// A name for a file in a folder: not empty, no folder separators, not "." or "..".
function nameFault(name) {
  if (!name) return "Give the new file a name.";
  if (/[\/\\\0]/.test(name)) return "A file name cannot contain / or \\.";
  if (name === "." || name === "..") return "That name is a folder's.";
  return null;
}

// "game.bin" -> "game-patched.bin"; a leading dot is part of the name.
function withSuffix(name, suffix) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) + suffix + name.slice(dot) : name + suffix;
}

// --- Status window -------------------------------------------------------
const log = $("log"), progress = $("progress"), result = $("result"), title = $("status-title");
let busy = false;

function setBusy(on) {
  busy = on;
  for (const button of document.querySelectorAll(".start")) button.disabled = on;
}

function logLine(text) {
  log.textContent += text + "\n";
  log.scrollTop = log.scrollHeight;
}

// --- Where the output goes -------------------------------------------------
const unwritten = { text: "Failed! Output file could not be written.", failed: true };
// Past this many bytes waiting for the stream, the bytes wait as Blobs,
// which the browser keeps on its disk when they do not fit its memory, not in
// the page's: the engine makes the output faster than some streams take it.
const heldBytes = 256 << 20;

// Through a stream into the file the user picks, where the browser offers it;
// otherwise from chunks gathered into a download. A stream opened this way
// shows nothing under its name until it is closed, and is dropped on failure.
async function openOutput(name) {
  if (typeof window.showSaveFilePicker === "function") {
    const handle = await window.showSaveFilePicker({ suggestedName: name });
    const stream = await handle.createWritable();
    let writing = Promise.resolve(), broken = false, written = 0, waiting = 0;
    const then = (step) => { writing = writing.then(step).catch(() => { broken = true; }); };
    return {
      name: handle.name,
      write(bytes) {
        const n = bytes.length, data = waiting > heldBytes ? new Blob([bytes]) : bytes;
        written += n;
        waiting += n;
        then(() => stream.write(data).finally(() => { waiting -= n; }));
      },
      restart() {
        if (written) then(() => stream.truncate(0));
        written = 0;
      },
      async finish(keep) {
        await writing;
        if (keep && !broken) {
          try {
            await stream.close();
            return { text: `Written to '${handle.name}'.` };
          } catch (error) {
            return unwritten;
          }
        }
        await stream.abort().catch(() => {});
        return keep ? unwritten : null;
      },
    };
  }
  let parts = [];
  return {
    name,
    write(bytes) {
      parts.push(new Blob([bytes]));
    },
    restart() {
      parts = [];
    },
    async finish(keep) {
      if (!keep) return null;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(parts, { type: "application/octet-stream" }));
      link.download = name;
      link.className = "download";
      link.id = "download";
      link.textContent = `Download '${name}'`;
      return { link };
    },
  };
}

// Runs create or apply: the log, the progress bar and the output.
async function runFlow(op, names, files, sink, bypass = false) {
  setBusy(true);
  log.textContent = "";
  result.textContent = "";
  progress.value = 0;
  const inputNames = op === "create" ? names.slice(1) : names.slice(0, 2);
  let code = 1, offered = null;
  try {
    const done = await run(
      { op, names, inputs: files.map((file, i) => ({ name: inputNames[i], file })), bypass },
      {
        begin: (data) => { title.textContent = data.title; },
        log: (data) => logLine(data.text),
        progress: (data) => { progress.value = data.total ? data.done / data.total : 1; },
        // The output opened again (an apply that starts over in memory):
        // what came before is dropped.
        "out-open": () => sink.restart(),
        "out-data": (data) => sink.write(data.bytes),
      },
    );
    code = done.code;
    progress.value = 1;
    offered = await sink.finish(code === 0 || code === 3);
  } catch (error) {
    logLine(`Failed! ${error.message}`);
    await sink.finish(false).catch(() => {});
  }
  // The engine's verdict held, but the output could not be kept.
  if (offered && offered.failed) {
    logLine(offered.text);
    code = 1;
  }
  if (offered && offered.text) result.textContent = offered.text;
  else if (offered && offered.link) {
    result.append(offered.link);
    offered.link.focus();
  } else result.textContent = "Nothing was written.";
  result.dataset.code = String(code);
  setBusy(false);
  return code;
}

// Gives each input of a flow its name; the inputs come in the flow's order.
function flowNames(op, output, files) {
  const inputs = inputsOf(files).map((input) => input.name);
  return op === "create" ? [output, ...inputs] : [...inputs, output];
}

// --- kvt check ---------------------------------------------------------------
// Only the check of the files chosen last shows its verdict.
const checksAsked = new WeakMap();
async function check(patch, file, box) {
  const asked = (checksAsked.get(box) || 0) + 1;
  checksAsked.set(box, asked);
  box.className = "check";
  box.textContent = "Checking ...";
  progress.removeAttribute("value");
  const inputs = inputsOf([patch, file]);
  const answer = await run({ op: "check", names: inputs.map((input) => input.name), inputs });
  progress.value = 0;
  if (checksAsked.get(box) !== asked) return answer;
  // The reading lines are the check's own progress; the verdict follows them.
  const lines = answer.lines.filter((line) => !/^Reading (patch )?file '/.test(line));
  box.textContent = lines.join("\n");
  box.className = answer.code === 0 ? "check good" : "check bad";
  return answer;
}

// --- Tabs ----------------------------------------------------------------------
const tabs = [...document.querySelectorAll("[role=tab]")];
function select(tab) {
  for (const other of tabs) {
    const on = other === tab;
    other.setAttribute("aria-selected", String(on));
    other.tabIndex = on ? 0 : -1;
    $(other.getAttribute("aria-controls")).hidden = !on;
  }
}
for (const tab of tabs) {
  tab.addEventListener("click", () => select(tab));
  tab.addEventListener("keydown", (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (event.key === "Home" || event.key === "End" || step) {
      const at = event.key === "Home" ? 0 : event.key === "End" ? tabs.length - 1 : (tabs.indexOf(tab) + step + tabs.length) % tabs.length;
      select(tabs[at]);
      tabs[at].focus();
      event.preventDefault();
    }
  });
}

// --- Dropping files ----------------------------------------------------------
for (const zone of document.querySelectorAll("[data-drop]")) {
  const input = zone.querySelector("input[type=file]");
  zone.addEventListener("dragover", (event) => { event.preventDefault(); zone.classList.add("over"); });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    if (!event.dataTransfer.files.length) return;
    const one = new DataTransfer();
    one.items.add(event.dataTransfer.files[0]);
    input.files = one.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}
// A file dropped beside the fields is not opened by the browser in place of the page.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => event.preventDefault());

const fileOf = (id) => $(id).files[0] || null;

// --- Apply -----------------------------------------------------------------------
const applyName = $("apply-name");
let applyNameEdited = false;
applyName.addEventListener("input", () => {
  applyNameEdited = true;
  const link = $("download");
  if (link && !nameFault(applyName.value)) link.download = applyName.value;
});
let applyChecked = Promise.resolve();
function checkApply() {
  const patch = fileOf("apply-patch"), source = fileOf("apply-source");
  if (!patch || !source) return;
  applyChecked = check(patch, source, $("apply-check")).then((answer) => {
    if (applyNameEdited) return;
    const last = answer.lines[answer.lines.length - 1] || "";
    applyName.value = withSuffix(source.name, /gives the original\.$/.test(last) ? "-original" : "-patched");
  });
}
$("apply-patch").addEventListener("change", checkApply);
// A new source gets a name of its own again.
$("apply-source").addEventListener("change", () => {
  applyNameEdited = false;
  checkApply();
});
$("apply-start").addEventListener("click", async () => {
  const patch = fileOf("apply-patch"), source = fileOf("apply-source");
  if (!patch || !source) return void (result.textContent = "Choose the patch file and the file to patch.");
  await applyChecked;
  const fault = nameFault(applyName.value);
  if (fault) return void (result.textContent = fault);
  let output;
  try {
    output = await openOutput(applyName.value);
  } catch (error) {
    return; // the user closed the file picker
  }
  await runFlow("apply", flowNames("apply", output.name, [patch, source]), [patch, source], output, $("apply-bypass").checked);
});

// --- Create ------------------------------------------------------------------------
const createName = $("create-name");
let createNameEdited = false;
createName.addEventListener("input", () => {
  createNameEdited = true;
  const link = $("download");
  if (link && !nameFault(createName.value)) link.download = createName.value;
});
$("create-modified").addEventListener("change", () => {
  createNameEdited = false;
  const modified = fileOf("create-modified");
  if (modified) createName.value = modified.name + ".kvt";
});
$("create-start").addEventListener("click", async () => {
  const original = fileOf("create-original"), modified = fileOf("create-modified");
  if (!original || !modified) return void (result.textContent = "Choose the original and the modified file.");
  const fault = nameFault(createName.value);
  if (fault) return void (result.textContent = fault);
  let output;
  try {
    output = await openOutput(createName.value);
  } catch (error) {
    return;
  }
  await runFlow("create", flowNames("create", output.name, [original, modified]), [original, modified], output);
});

// --- Which file is this patch for? --------------------------------------------------
function checkTab() {
  const patch = fileOf("check-patch"), file = fileOf("check-file");
  if (patch && file) check(patch, file, $("check-result"));
}
$("check-patch").addEventListener("change", checkTab);
$("check-file").addEventListener("change", checkTab);
