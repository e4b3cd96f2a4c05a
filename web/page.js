// The page: the files the user chooses or drops, the three operations, the
// status window with its log and progress bar, and the output offered as a
// download. The engine runs in worker.js; the page only talks to it. The same
// script runs the page that carries a patch (kvt page): that page holds the
// engine and the patch in its own file and applies that patch alone.
"use strict";

const $ = (id) => document.getElementById(id);
const carried = $("kvt-patch");
// A page opened from a file starts no worker from another file: the carried
// page's worker starts from a Blob of the engine's text that the page holds.
const engineScript = carried ? URL.createObjectURL(new Blob([$("kvt-engine").textContent], { type: "text/javascript" })) : "worker.js";
const worker = new Worker(engineScript);
let job = null; // the operation running: its message handlers

// The helper workers of the create and the apply (create_workers.js) run the
// same script. The page starts them when its worker asks, not the worker
// itself: in Firefox a worker started from a worker may block that thread
// for ever, and in Chromium a carried page's worker (of an opaque origin,
// from a file) was not seen to start its helpers. Each is reached from the
// page's worker through a port of its own; the page stops it when the
// worker asks, and tells the worker of its error.
const helpers = new Map(); // id -> Worker
let lastHelper = 0;
function startHelpers(count) {
  const ids = [], ports = [];
  try {
    for (let i = 0; i < count; ++i) {
      const helper = new Worker(engineScript), id = ++lastHelper, channel = new MessageChannel();
      helpers.set(id, helper);
      helper.onerror = () => worker.postMessage({ op: "helper-error", id });
      helper.postMessage({ op: "helper", port: channel.port1 }, [channel.port1]);
      ids.push(id);
      ports.push(channel.port2);
    }
  } catch (error) {
    // the worker, given fewer ports than it asked for, stops those it has
  }
  worker.postMessage({ op: "helpers", ids, ports }, ports);
}
function stopHelper(id) {
  helpers.get(id)?.terminate();
  helpers.delete(id);
}

worker.onmessage = ({ data }) => {
  if (data.type === "start-helpers") startHelpers(data.count);
  else if (data.type === "stop-helper") stopHelper(data.id);
  else if (job) job.message(data);
};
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

// The output offered for download: its object URL holds the output's bytes
// until it is released, once the browser has it or another result replaces it.
let offered = null;
function releaseOffered() {
  if (!offered) return;
  URL.revokeObjectURL(offered.href);
  offered.remove();
  offered = null;
}

// The status shows one operation at a time: each that starts (a check among
// them) takes the title, the log, the progress bar and the result over.
function startStatus(text) {
  releaseOffered();
  title.textContent = text;
  log.textContent = "";
  result.textContent = "";
  progress.value = 0;
}
const showProgress = (data) => { progress.value = data.total ? data.done / data.total : 1; };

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
      // bytes: a piece of the output, or the whole of it as a Blob (made of
      // the file patched and the changes).
      write(bytes) {
        const n = bytes instanceof Blob ? bytes.size : bytes.length;
        const data = waiting > heldBytes && !(bytes instanceof Blob) ? new Blob([bytes]) : bytes;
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
      const kept = parts;
      parts = [];
      if (!keep) return null;
      return { link: downloadLink(name, new Blob(kept, { type: "application/octet-stream" })) };
    },
  };
}

function downloadLink(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.className = "download";
  link.id = "download";
  link.textContent = `Download '${name}'`;
  // Once clicked, the browser's download holds the bytes: the page lets
  // them go after a moment (a URL released at once can cancel the download).
  link.addEventListener("click", () => {
    setTimeout(() => {
      if (offered !== link) return;
      releaseOffered();
      result.textContent = `Handed to the browser's downloads as '${link.download}'.`;
    }, 1000);
  });
  return link;
}

// Runs create or apply: the log, the progress bar and the output.
// `folders` are the folders of a set's flow, `into` the one an apply writes into.
async function runFlow(op, names, files, sink, bypass = false, folders = [], into = null) {
  setBusy(true);
  const inputNames = op === "create" ? names.slice(1) : names.slice(0, 2);
  let code = 1, kept = null;
  try {
    const done = await run(
      { op, names, inputs: files.map((file, i) => ({ name: inputNames[i], file })), bypass, folders, into },
      {
        begin: (data) => startStatus(data.title),
        log: (data) => logLine(data.text),
        progress: showProgress,
        // The output opened again (an apply that starts over in memory):
        // what came before is dropped.
        "out-open": () => sink.restart(),
        "out-data": (data) => sink.write(data.bytes),
        "folder-step": (data) => sink.take(data),
      },
    );
    code = done.code;
    progress.value = 1;
    kept = await sink.finish(code === 0 || code === 3);
  } catch (error) {
    logLine(`Failed! ${error.message}`);
    await sink.finish(false).catch(() => {});
  }
  // The engine's verdict held, but the output could not be kept.
  if (kept && kept.failed) {
    logLine(kept.text);
    code = 1;
  }
  if (kept && kept.text) result.textContent = kept.text;
  else if (kept && kept.link) {
    offered = kept.link;
    if (kept.note) result.append(kept.note, " ");
    result.append(offered);
    offered.focus();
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
// `file` is a File, or a folder for a patch set.
async function check(patch, file, box) {
  const asked = (checksAsked.get(box) || 0) + 1;
  checksAsked.set(box, asked);
  box.className = "check";
  box.textContent = "Checking ...";
  const folder = file instanceof Blob ? null : folderInputs([file])[0];
  const inputs = inputsOf(folder ? [patch] : [patch, file]);
  const answer = await run(
    { op: "check", names: [...inputs.map((input) => input.name), ...(folder ? [folder.name] : [])], inputs, folders: folder ? [folder] : [] },
    { begin: (data) => startStatus(data.title), log: (data) => logLine(data.text), progress: showProgress },
  );
  progress.value = 1;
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
    const item = event.dataTransfer.items[0], entry = item?.webkitGetAsEntry?.();
    if (entry && entry.isDirectory) {
      if (!zone.querySelector("button.folder")) return void (result.textContent = "This field takes a file, not a folder.");
      // The handle is asked for at once: the drop's items last only while it is handled.
      const asked = item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : Promise.resolve(null);
      asked.then(async (handle) => {
        const folder = { name: entry.name, folders: [], files: [], handle: handle && handle.kind === "directory" ? handle : null };
        await (folder.handle ? walkHandle(folder.handle, "", folder) : walkEntry(entry, "", folder));
        setFolder(input.id, folder);
      }).catch(() => (result.textContent = `The folder '${entry.name}' could not be read.`));
      return;
    }
    const one = new DataTransfer();
    one.items.add(event.dataTransfer.files[0]);
    input.files = one.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}
// A file dropped beside the fields is not opened by the browser in place of the page.
window.addEventListener("dragover", (event) => event.preventDefault());
window.addEventListener("drop", (event) => event.preventDefault());

// --- Folders ---------------------------------------------------------------------
// A field that takes a folder (the folder of a patch set) offers "Choose a
// folder" beside its file. A folder is gathered as its name, its folders and
// its files under their paths inside it: from a directory handle where the
// browser has one (the page may then write into it), otherwise from the
// browser's folder upload, or from the entries of a folder dropped on the field.
const folders = new Map(); // field id -> the folder chosen for it
const canWriteFolders = typeof window.showDirectoryPicker === "function";

async function walkHandle(handle, at, into) {
  for await (const [name, entry] of handle.entries()) {
    const path = at + name;
    if (entry.kind === "directory") {
      into.folders.push(path);
      await walkHandle(entry, path + "/", into);
    } else into.files.push({ path, file: await entry.getFile() });
  }
}
async function walkEntry(entry, at, into) {
  const reader = entry.createReader();
  for (let batch; (batch = await new Promise((done, fail) => reader.readEntries(done, fail))).length; )
    for (const inner of batch) {
      const path = at + inner.name;
      if (inner.isDirectory) {
        into.folders.push(path);
        await walkEntry(inner, path + "/", into);
      } else into.files.push({ path, file: await new Promise((done, fail) => inner.file(done, fail)) });
    }
}
// The browser's folder upload names each file by its path from the folder
// chosen, that folder's name first; it leaves empty folders out.
function folderOfUpload(list) {
  const into = { name: "", folders: [], files: [], handle: null };
  const seen = new Set();
  for (const file of list) {
    const parts = file.webkitRelativePath.split("/");
    into.name = parts[0];
    for (let i = 2; i < parts.length; ++i) {
      const inner = parts.slice(1, i).join("/");
      if (!seen.has(inner)) into.folders.push(inner), seen.add(inner);
    }
    into.files.push({ path: parts.slice(1).join("/"), file });
  }
  return into;
}

// The field's own change follows, as for a file chosen, unless a file chosen
// in the field is what takes the folder's place.
function setFolder(id, folder, tell = true) {
  const input = $(id), shown = $(`${id}-folder`);
  if (folder) {
    folders.set(id, folder);
    input.value = "";
  } else folders.delete(id);
  shown.textContent = folder ? `Folder '${folder.name}': ${folder.files.length.toLocaleString("en-US")} files` : "";
  // An apply into a folder that the page cannot write into says so at once.
  const note = $(`${id}-note`);
  if (note) {
    note.textContent = archiveLineOf();
    note.hidden = !folder || Boolean(folder.handle);
  }
  if (tell) input.dispatchEvent(new Event("change", { bubbles: true }));
}
const folderOf = (id) => folders.get(id) || null;

for (const button of document.querySelectorAll("button.folder")) {
  const id = button.dataset.for;
  const upload = document.createElement("input");
  upload.type = "file";
  upload.webkitdirectory = true;
  upload.hidden = true;
  upload.id = `${id}-upload`;
  upload.setAttribute("aria-label", button.textContent);
  button.after(upload);
  upload.addEventListener("change", () => upload.files.length && setFolder(id, folderOfUpload(upload.files)));
  button.addEventListener("click", async () => {
    if (!canWriteFolders) return upload.click();
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: "kvt-folder", mode: "readwrite" });
    } catch (error) {
      return; // the user closed the picker
    }
    const folder = { name: handle.name, folders: [], files: [], handle };
    await walkHandle(handle, "", folder);
    setFolder(id, folder);
  });
  // A file chosen in the field takes the folder's place.
  $(id).addEventListener("change", (event) => {
    if ($(id).files.length) setFolder(id, null, false);
  });
}

// The folders of an operation, named as the flows see them: two of one name
// are told apart by a number, as files are.
function folderInputs(list) {
  const used = new Set();
  return list.map((folder) => {
    let name = folder.name || "folder";
    for (let n = 2; used.has(name); ++n) name = `${folder.name} (${n})`;
    used.add(name);
    return { name, folders: folder.folders, files: folder.files };
  });
}

// --- What an apply changes in a folder ----------------------------------------------
// The worker tells each change the flows made in the folder once it is made:
// files written whole (each first under a temporary name, then moved into
// place), moves, removals, folders made or removed. The page keeps the files
// written until the flow is over and writes each once, at its final name: a
// temporary file moved into place is never written twice, and one removed is
// never written. The other changes are carried out in their order, before them.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; k++) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
async function crcOf(blob) {
  let c = 0xffffffff;
  for (let at = 0; at < blob.size; at += 16 << 20) {
    const bytes = new Uint8Array(await blob.slice(at, at + (16 << 20)).arrayBuffer());
    for (let i = 0; i < bytes.length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP archive of stored entries, each file's bytes as they are with their
// CRC-32; the archive is a Blob of the files' own Blobs, so it takes no
// memory of its size. Entries past 4 GiB are beyond this form of the archive.
async function zipOf(entries) {
  const parts = [], central = [];
  let offset = 0;
  const utf8 = new TextEncoder();
  for (const { path, blob } of entries) {
    const name = utf8.encode(path), size = blob ? blob.size : 0, crc = blob ? await crcOf(blob) : 0;
    const header = (signature, extra) => {
      const head = new DataView(new ArrayBuffer(extra));
      head.setUint32(0, signature, true);
      return head;
    };
    const local = header(0x04034b50, 30 + name.length);
    [[4, 20, 2], [6, 0x800, 2], [8, 0, 2], [10, 0, 2], [12, 0x21, 2], [14, crc, 4], [18, size, 4], [22, size, 4], [26, name.length, 2], [28, 0, 2]]
      .forEach(([at, value, n]) => (n === 2 ? local.setUint16(at, value, true) : local.setUint32(at, value, true)));
    new Uint8Array(local.buffer).set(name, 30);
    const entry = header(0x02014b50, 46 + name.length);
    [[4, 20, 2], [6, 20, 2], [8, 0x800, 2], [10, 0, 2], [12, 0, 2], [14, 0x21, 2], [16, crc, 4], [20, size, 4], [24, size, 4], [28, name.length, 2],
     [30, 0, 2], [32, 0, 2], [34, 0, 2], [36, 0, 2], [38, blob ? 0 : 0x10, 4], [42, offset, 4]]
      .forEach(([at, value, n]) => (n === 2 ? entry.setUint16(at, value, true) : entry.setUint32(at, value, true)));
    new Uint8Array(entry.buffer).set(name, 46);
    parts.push(local.buffer);
    if (blob) parts.push(blob);
    central.push(entry.buffer);
    offset += local.byteLength + size;
  }
  const centralSize = central.reduce((n, part) => n + part.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, end.buffer], { type: "application/zip" });
}

// Why the changes come as an archive: the browser has no directory handles,
// or the folder came without one (a drop the browser gave no handle for).
const archiveLine = "This browser cannot write into a folder: the new and changed files are offered as one archive.";
const droppedLine = "The page cannot write into a folder dropped here: the new and changed files are offered as one archive. Choose the folder with \u201cChoose a folder\u201d to update it in place.";
const archiveLineOf = () => (canWriteFolders ? droppedLine : archiveLine);

// Where an apply into `folder` goes: into its directory handle where it has
// one, otherwise into one archive offered for download as `archiveName`.
function folderOutput(folder, archiveName) {
  const kept = new Map(); // path -> Blob: files written, not yet in the folder
  const steps = []; // the other changes, in order
  const originals = new Map(folder.files.map(({ path, file }) => [path, file]));
  return {
    name: folder.name,
    take(step) {
      if (step.kind === "put") kept.set(step.path, step.blob);
      else if (step.kind === "move" && kept.has(step.path)) {
        kept.set(step.to, kept.get(step.path));
        kept.delete(step.path);
      } else if (step.kind === "remove" && kept.has(step.path)) kept.delete(step.path);
      else steps.push(step);
    },
    restart() {},
    write() {},
    async finish(keep) {
      if (!keep) return null;
      if (folder.handle) return writeInto(folder.handle, steps, kept);
      return offerArchive(steps, kept, originals, archiveName);
    },
  };
}

async function writeInto(root, steps, kept) {
  const folderAt = async (path, create) => {
    let dir = root;
    for (const part of path.split("/").slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create });
    return [dir, path.slice(path.lastIndexOf("/") + 1)];
  };
  const put = async (path, blob) => {
    const [dir, name] = await folderAt(path, true);
    const stream = await (await dir.getFileHandle(name, { create: true })).createWritable();
    await stream.write(blob);
    await stream.close();
  };
  try {
    for (const step of steps) {
      const [dir, name] = await folderAt(step.path, false);
      if (step.kind === "make-folder") await dir.getDirectoryHandle(name, { create: true });
      else if (step.kind === "remove" || step.kind === "remove-folder") await dir.removeEntry(name);
      else if (step.kind === "move") {
        await put(step.to, await (await dir.getFileHandle(name)).getFile());
        await dir.removeEntry(name);
      }
    }
    for (const [path, blob] of kept) await put(path, blob);
  } catch (error) {
    return unwritten;
  }
  return { text: `Written into the folder '${root.name}'.` };
}

async function offerArchive(steps, kept, originals, archiveName) {
  const made = [], removed = [];
  for (const step of steps) {
    if (step.kind === "make-folder") made.push(step.path);
    else if (step.kind === "remove" || step.kind === "remove-folder") removed.push(step.path);
    else if (step.kind === "move") {
      kept.set(step.to, originals.get(step.path));
      removed.push(step.path);
    }
  }
  const entries = [
    ...made.filter((path) => !removed.includes(path)).map((path) => ({ path: path + "/", blob: null })),
    ...[...kept].map(([path, blob]) => ({ path, blob })),
  ];
  const link = downloadLink(archiveName, await zipOf(entries));
  const note = removed.length ? ` Remove these from the folder: ${removed.map((path) => `'${path}'`).join(", ")}.` : "";
  return { link, note: archiveLineOf() + note };
}

// --- The page that carries a patch ---------------------------------------------
// The patch sits in the page's own text, which the browser reads as
// windows-1252: each byte is one character. Four bytes could not pass the
// HTML parser as they are and are written as the escape byte and a letter:
// the escape byte itself ("a"), CR ("b"), and "<" before "/" or "!" ("c"); a
// NUL comes through as U+FFFD. The engine writes the page (flows/carried_page.cpp),
// for `kvt page` and for the create tab alike; a page carries a patch of at
// most carried_page_limit bytes there.
const pageLimit = 256 << 20;

// The patch's bytes from the element's text, read back through the table of
// the browser's own windows-1252 decoder.
function carriedBytes(element) {
  const back = new Uint8Array(0x10000);
  const chars = new TextDecoder("windows-1252").decode(Uint8Array.from({ length: 256 }, (_, i) => i));
  for (let i = 0; i < 256; ++i) back[chars.charCodeAt(i)] = i;
  back[0xfffd] = 0;
  const escape = Number(element.dataset.escape);
  const unescaped = { 0x61: escape, 0x62: 13, 0x63: 60 }; // "a", "b", "c"
  let length = 0;
  for (const node of element.childNodes) length += node.data.length;
  const bytes = new Uint8Array(length);
  let n = 0, escaped = false;
  for (const node of element.childNodes) {
    const text = node.data;
    for (let i = 0; i < text.length; ++i) {
      const b = back[text.charCodeAt(i)];
      if (escaped) {
        bytes[n++] = unescaped[b];
        escaped = false;
      } else if (b === escape) escaped = true;
      else bytes[n++] = b;
    }
  }
  element.textContent = ""; // the page's text need not hold the patch twice
  return bytes.subarray(0, n);
}

let carriedFile = null, carriedSet = false;
if (carried) {
  let name = carried.dataset.name || "patch.kvt";
  try {
    name = decodeURIComponent(name);
  } catch (error) {
    // a name of bytes that are no UTF-8 is shown as written
  }
  const bytes = carriedBytes(carried);
  carriedSet = String.fromCharCode(...bytes.subarray(0, 4)) === "KVTS";
  carriedFile = new File([bytes], name);
  const grouped = (n) => Number(n).toLocaleString("en-US");
  if (carriedSet) showCarriedSet(name, grouped);
  else
    $("carried-what").textContent =
      `The patch '${name}' (${grouped(carriedFile.size)} bytes) turns its original, a file of ${grouped(carried.dataset.sizeA)} bytes, ` +
      `into its modified file, of ${grouped(carried.dataset.sizeB)} bytes, and the modified file back into the original.`;
}

// A page that carries a patch set lists what the set changes, as the engine
// reads it, and asks for a folder alone.
function showCarriedSet(name, grouped) {
  $("carried-what").textContent =
    `The patch set '${name}' (${grouped(carriedFile.size)} bytes) updates a folder from its old version to its new one, or back. It changes:`;
  const list = $("carried-list");
  list.hidden = false;
  run({ op: "list", names: [name], inputs: [{ name, file: carriedFile }] }).then((answer) => {
    list.textContent = answer.lines.join("\n");
  });
  document.querySelector("label[for=apply-source]").textContent = "Folder to update (its old or its new version)";
  $("apply-source").hidden = true;
  document.querySelector("button.folder[data-for=apply-source]").hidden = false;
  if (canWriteFolders) $("apply-name-row").hidden = true;
  else {
    document.querySelector("label[for=apply-name]").textContent = "Name of the archive";
    $("apply-name-note").textContent = "The name offered is the folder's with \u201c.zip\u201d.";
  }
}

// The page that is served from its site keeps working without the network
// once visited, and can be installed as an app (service-worker.js).
if (!carried && "serviceWorker" in navigator && /^https?:$/.test(location.protocol))
  navigator.serviceWorker.register("service-worker.js").catch(() => {});

const fileOf = (id) => (id === "apply-patch" && carriedFile) || $(id).files[0] || null;

// --- Apply -----------------------------------------------------------------------
const applyName = $("apply-name");
let applyNameEdited = false;
applyName.addEventListener("input", () => {
  applyNameEdited = true;
  const link = $("download");
  if (link && !nameFault(applyName.value)) link.download = applyName.value;
});
let applyChecked = Promise.resolve();
// A folder is updated in place; where the page cannot write into it, its
// archive of changes is named after it.
function checkApply() {
  const patch = fileOf("apply-patch"), source = fileOf("apply-source") || folderOf("apply-source");
  if (!patch || !source) return;
  applyChecked = check(patch, source, $("apply-check")).then((answer) => {
    if (applyNameEdited) return;
    const last = answer.lines[answer.lines.length - 1] || "";
    if (!(source instanceof Blob)) applyName.value = source.name + ".zip";
    else applyName.value = withSuffix(source.name, /gives the original\.$/.test(last) ? "-original" : "-patched");
  });
}
if (!carried) $("apply-patch").addEventListener("change", checkApply);
// A new source gets a name of its own again.
$("apply-source").addEventListener("change", () => {
  applyNameEdited = false;
  checkApply();
});
$("apply-start").addEventListener("click", async () => {
  const patch = fileOf("apply-patch"), source = fileOf("apply-source"), folder = folderOf("apply-source");
  if (!patch || !(source || folder)) return void (result.textContent = carriedSet ? "Choose the folder to update." : carried ? "Choose the file to patch." : "Choose the patch file and the file to patch.");
  await applyChecked;
  const fault = nameFault(applyName.value);
  if (fault) return void (result.textContent = fault);
  if (folder) {
    // A dropped folder's handle may be read only until the user lets the page write.
    if (folder.handle && folder.handle.requestPermission && (await folder.handle.requestPermission({ mode: "readwrite" }).catch(() => "denied")) !== "granted")
      return void (result.textContent = `The page may not write into the folder '${folder.name}'.`);
    const [into] = folderInputs([folder]), [set] = inputsOf([patch]);
    const output = folderOutput(folder, applyName.value);
    await runFlow("apply", [set.name, into.name, into.name], [patch], output, $("apply-bypass").checked, [into], into.name);
    return;
  }
  let output;
  try {
    output = await openOutput(applyName.value);
  } catch (error) {
    return; // the user closed the file picker
  }
  await runFlow("apply", flowNames("apply", output.name, [patch, source]), [patch, source], output, $("apply-bypass").checked);
});

// --- Create ------------------------------------------------------------------------
// The template of the page that applies itself, loaded when first asked for.
let template = null;
function pageTemplate() {
  template ||= new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = "kvt-page-template.js";
    script.onload = () => resolve(self.kvtPageTemplate);
    script.onerror = () => reject(new Error("The page's template could not be loaded."));
    document.head.append(script);
  });
  return template;
}

// Saving as a page: the patch is gathered as it is made, then the engine
// makes the page that carries it, which goes to `output` in its place.
function asPage(output, patchName, sizeA, sizeB) {
  let parts = [];
  return {
    name: output.name,
    write(bytes) {
      parts.push(new Blob([bytes]));
    },
    restart() {
      parts = [];
    },
    async finish(keep) {
      const patch = new Blob(parts);
      parts = [];
      if (!keep) return output.finish(false);
      if (patch.size > pageLimit) {
        await output.finish(false);
        return { text: `Failed! A page carries a patch of at most ${pageLimit >> 20} MiB; save this one as a patch, to be applied with kvt or this page.`, failed: true };
      }
      const made = await run(
        { op: "page", names: [patchName], inputs: [{ name: patchName, file: patch }], template: await pageTemplate(), sizeA, sizeB },
        { "out-data": (data) => output.write(data.bytes) },
      );
      if (made.code === 0) return output.finish(true);
      await output.finish(false);
      return unwritten;
    },
  };
}

if (!carried) {
  const createName = $("create-name"), asPageBox = $("create-page");
  let createNameEdited = false;
  createName.addEventListener("input", () => {
    createNameEdited = true;
    const link = $("download");
    if (link && !nameFault(createName.value)) link.download = createName.value;
  });
  // A set of folders is named as a patch is, with ".kvts".
  const offerName = () => {
    const modified = fileOf("create-modified") || folderOf("create-modified");
    if (modified && !createNameEdited) createName.value = modified.name + (asPageBox.checked ? ".html" : modified instanceof Blob ? ".kvt" : ".kvts");
  };
  $("create-modified").addEventListener("change", () => {
    createNameEdited = false;
    offerName();
  });
  asPageBox.addEventListener("change", offerName);
  $("create-start").addEventListener("click", async () => {
    const original = fileOf("create-original"), modified = fileOf("create-modified");
    const sides = [folderOf("create-original"), folderOf("create-modified")];
    const folders = Boolean(sides[0] && sides[1]);
    if (!folders && (!original || !modified)) return void (result.textContent = sides[0] || sides[1] ? "Choose two folders, or two files." : "Choose the original and the modified file.");
    const fault = nameFault(createName.value);
    if (fault) return void (result.textContent = fault);
    let output;
    try {
      output = await openOutput(createName.value);
    } catch (error) {
      return;
    }
    // The flow writes a patch, or a patch set of the two folders; a page
    // carries it under the page's name with ".kvt" (".kvts") for ".html", as
    // kvt page names a page after its patch. A set's page shows no sizes.
    const patchName = asPageBox.checked ? output.name.replace(/\.html?$/i, "") + (folders ? ".kvts" : ".kvt") : output.name;
    const sink = !asPageBox.checked ? output : folders ? asPage(output, patchName, 0, 0) : asPage(output, patchName, original.size, modified.size);
    if (!folders) return runFlow("create", flowNames("create", patchName, [original, modified]), [original, modified], sink);
    const [old, now] = folderInputs(sides);
    await runFlow("create", [patchName, old.name, now.name], [], sink, false, [old, now]);
  });

  // --- Which file is this patch for? --------------------------------------------------
  const checkTab = () => {
    const patch = fileOf("check-patch"), file = fileOf("check-file") || folderOf("check-file");
    if (patch && file) check(patch, file, $("check-result"));
  };
  $("check-patch").addEventListener("change", checkTab);
  $("check-file").addEventListener("change", checkTab);
}
