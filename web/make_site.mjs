// Makes the site's generated files in SITE_DIR. The template of the page that
// carries a patch (`kvt page`, and the create tab's page that applies
// itself): carried.html with the style, the page's script and the engine with
// its worker written in, and a content security policy that lets only those
// run; what `kvt page` fills in is left as @KVT_PATCH_FIELDS@ (the patch's
// name and sizes) and @KVT_PATCH_BYTES@. The same template as a script for the
// served page, and its service worker named after the site's content.
//   node make_site.mjs SOURCE_DIR SITE_DIR
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";

const [source, site] = process.argv.slice(2);
const engineFile = path.join(site, "kvt-engine.js");
const read = (file) => fs.readFileSync(file, "latin1");
const css = read(path.join(source, "page.css"));
const pageJs = read(path.join(source, "page.js"));
// The worker starts from a Blob of this text: the engine, the create's scan
// workers, then the worker's code.
const engine = [read(engineFile), read(path.join(source, "create_workers.js")), read(path.join(source, "worker.js"))].join("\n");

// The page is read as windows-1252, one byte a character: every text written
// in must be ASCII, and none may end its element or open an HTML comment.
for (const [name, text] of [["page.css", css], ["page.js", pageJs], ["the engine", engine]]) {
  if (/[^\x09\x0a\x20-\x7e]/.test(text)) throw new Error(`${name} holds a character outside printable ASCII`);
  if (/<\/(script|style)|<!--/i.test(text)) throw new Error(`${name} holds a tag's end or a comment's start`);
}
const hash = (text) => `'sha256-${crypto.createHash("sha256").update(text, "latin1").digest("base64")}'`;
const policy = [
  "default-src 'none'",
  `script-src ${hash(pageJs)} 'wasm-unsafe-eval'`,
  `style-src ${hash(css)}`,
  "worker-src blob:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const fills = { "@CSP@": policy, "@CSS@": css, "@ENGINE@": engine, "@PAGE_JS@": pageJs };
const html = read(path.join(source, "carried.html")).replace(/@CSP@|@CSS@|@ENGINE@|@PAGE_JS@/g, (key) => fills[key]);
if (/[^\x09\x0a\x20-\x7e]/.test(html)) throw new Error("carried.html holds a character outside printable ASCII");
for (const mark of ["@KVT_PATCH_FIELDS@", "@KVT_PATCH_BYTES@"])
  if (html.split(mark).length !== 2) throw new Error(`the template must hold ${mark} once`);
fs.writeFileSync(path.join(site, "kvt-page-template.html"), html, "latin1");
// The served page loads the same template as a script when it saves a page.
fs.writeFileSync(path.join(site, "kvt-page-template.js"), `self.kvtPageTemplate = ${JSON.stringify(html)};\n`, "latin1");

// The service worker's cache is named after every file it keeps.
const digest = crypto.createHash("sha256");
for (const name of ["index.html", "page.js", "worker.js", "create_workers.js", "page.css", "kvt-engine.js", "manifest.webmanifest", "icon.png"])
  digest.update(fs.readFileSync(path.join(site, name)));
digest.update(html);
const serviceWorker = read(path.join(source, "service-worker.js")).replace("@KVT_SITE_VERSION@", digest.digest("hex").slice(0, 16));
fs.writeFileSync(path.join(site, "service-worker.js"), serviceWorker, "latin1");
