// Drives gridloom-mcp as an assistant would (newline-delimited JSON-RPC on its standard input and output) against
// the running application: the status must show the sample loaded, and a proposal must be accepted for review.
// Usage: node scripts/app-smoke-mcp.mjs <gridloom-mcp>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const helper = spawn(process.argv[2], [], { stdio: ["pipe", "pipe", "inherit"] });
const deadline = setTimeout(() => {
  console.error("app-smoke-mcp: timed out");
  process.exit(1);
}, 60_000);
const pending = new Map();
createInterface({ input: helper.stdout }).on("line", (line) => {
  const message = JSON.parse(line);
  pending.get(message.id)?.(message);
});
let next = 1;
function call(method, params) {
  const id = next++;
  helper.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
  return new Promise((resolve) => pending.set(id, resolve));
}
async function tool(name, args = {}) {
  const reply = await call("tools/call", { name, arguments: args });
  assert.ok(reply.result, JSON.stringify(reply));
  return reply.result;
}
const json = (result) => {
  assert.equal(result.isError, false, result.content?.[0]?.text);
  return JSON.parse(result.content[0].text);
};

await call("initialize", { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "app-smoke", version: "1" } });
helper.stdin.write(JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) + "\n");

// The sample opens once the window shows; the server may start a moment before it.
let status;
for (let i = 0; i < 100; i++) {
  const result = await tool("get_status");
  if (!result.isError) {
    status = json(result);
    if (status.layoutLoaded) break;
  }
  await new Promise((r) => setTimeout(r, 200));
}
assert.equal(status?.layoutLoaded, true, `status: ${JSON.stringify(status)}`);
console.log(`app-smoke: ok - gridloom-mcp status: ${JSON.stringify(status)}`);

const layout = json(await tool("get_layout"));
const entry = (item) =>
  item.kind === "folder"
    ? { folder: item.name, id: item.id, pages: item.pages.map((page) => page.map((inner) => inner.id)) }
    : item.id;
const candidate = { dock: layout.dock.map(entry).reverse(), pages: layout.pages.map((page) => page.map(entry)) };
const ack = json(await tool("propose_layout", { candidate, rationale: ["Dock reversed by the smoke test"] }));
assert.equal(ack.status, "pendingReview");
console.log("app-smoke: ok - propose_layout accepted for review");

clearTimeout(deadline);
helper.stdin.end();
helper.kill();
