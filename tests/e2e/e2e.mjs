// Drives gridloom-mcp with the official MCP TypeScript client against the request handler serving the sample
// phone (the provider program), as an assistant would: list the tools, call each, and check that a proposal
// reaches the application.
// Usage: node e2e.mjs <gridloom-mcp> <provider>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [mcpPath, providerPath] = process.argv.slice(2);
const deadline = setTimeout(() => {
  console.error("e2e: timed out");
  process.exit(1);
}, 60_000);
deadline.unref();

const folder = mkdtempSync(join(tmpdir(), "gl-e2e-"));
const socketPath = join(folder, "agent.sock");

// The application side: "ready" once it listens, "proposal <client>" for each proposal it receives.
const provider = spawn(providerPath, [socketPath], { stdio: ["pipe", "pipe", "inherit"] });
const providerLines = [];
const lineWaiters = [];
createInterface({ input: provider.stdout }).on("line", (line) => {
  providerLines.push(line);
  for (const waiter of lineWaiters.splice(0)) waiter();
});
async function providerSaid(prefix) {
  while (!providerLines.some((l) => l.startsWith(prefix))) {
    await new Promise((resolve) => lineWaiters.push(resolve));
  }
  return providerLines.find((l) => l.startsWith(prefix));
}

let passed = 0;
async function step(name, fn) {
  await fn();
  passed += 1;
  console.log(`ok - ${name}`);
}

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
};
const json = (result) => {
  assert.equal(result.isError, false, text(result));
  return JSON.parse(text(result));
};

let helperLog = "";
const transport = new StdioClientTransport({
  command: mcpPath,
  args: [],
  env: { ...process.env, GRIDLOOM_AGENT_SOCKET: socketPath },
  stderr: "pipe",
});
transport.stderr.on("data", (chunk) => (helperLog += chunk));
const client = new Client({ name: "gridloom-e2e", version: "1.0.0" });

try {
  await providerSaid("ready");

  await step("initialize", async () => {
    await client.connect(transport);
    assert.deepEqual(client.getServerVersion(), { name: "gridloom-mcp", version: "0.9.0" });
    assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });
    await client.ping();
  });

  const expected = ["get_status", "get_layout", "get_apps", "get_usage", "validate_layout", "estimate_swipes",
                    "propose_layout"];
  await step("tools/list gives the seven tools in order", async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), expected);
    for (const tool of tools) {
      const readOnly = tool.name !== "propose_layout";
      assert.equal(tool.inputSchema.type, "object");
      assert.equal(tool.inputSchema.additionalProperties, false);
      assert.deepEqual(tool.annotations, { readOnlyHint: readOnly, destructiveHint: false,
                                           idempotentHint: readOnly, openWorldHint: false });
    }
    assert.deepEqual(tools[6].inputSchema.required, ["candidate"]);
  });

  let layout;
  await step("reading tools", async () => {
    const status = json(await client.callTool({ name: "get_status", arguments: {} }));
    assert.equal(status.layoutLoaded, true);
    assert.equal(status.appRunning, true);
    layout = json(await client.callTool({ name: "get_layout" }));
    assert.ok(layout.dock.length >= 2);
    assert.ok(layout.pages.length >= 1);
    assert.equal(layout.pageCapacity, 24);
    const apps = json(await client.callTool({ name: "get_apps", arguments: {} }));
    assert.ok(apps.length > 0);
    assert.ok(apps.some((a) => a.placement === "homeScreen"));
    const usage = json(await client.callTool({ name: "get_usage", arguments: {} }));
    assert.equal(usage.meaning, "launch counts");
  });

  // The layout as read, with the dock reversed: every id comes from get_layout, as an assistant's would.
  const entry = (item) =>
    item.kind === "folder"
      ? { folder: item.name, id: item.id, pages: item.pages.map((page) => page.map((inner) => inner.id)) }
      : item.id;
  const candidate = {
    dock: layout.dock.map(entry).reverse(),
    pages: layout.pages.map((page) => page.map(entry)),
  };
  await step("validate_layout and estimate_swipes", async () => {
    assert.deepEqual(json(await client.callTool({ name: "validate_layout", arguments: { candidate } })),
                     { valid: true, problems: [] });
    const refused = json(await client.callTool({ name: "validate_layout",
                                                 arguments: { candidate: { dock: ["com.nope"] } } }));
    assert.equal(refused.valid, false);
    const estimate = json(await client.callTool({ name: "estimate_swipes", arguments: { candidate } }));
    assert.equal(estimate.basis, "launch counts");
    assert.equal(typeof estimate.current.swipes, "number");
    assert.match(estimate.note, /^An estimate/);
  });

  await step("propose_layout reaches the application", async () => {
    const ack = json(await client.callTool({
      name: "propose_layout",
      arguments: { candidate, rationale: ["Safari first: used most", 7] },
    }));
    assert.equal(ack.status, "pendingReview");
    assert.match(ack.proposalId, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
    assert.equal(await providerSaid("proposal "), "proposal gridloom-e2e");
  });

  await step("tool failures are error results", async () => {
    const missing = await client.callTool({ name: "validate_layout", arguments: {} });
    assert.equal(missing.isError, true);
    assert.equal(text(missing), "Missing required argument 'candidate'.");
    const unknown = await client.callTool({ name: "Get_Status", arguments: {} });
    assert.equal(unknown.isError, true);
    assert.equal(text(unknown), "Unknown tool 'Get_Status'.");
    const rejected = await client.callTool({ name: "propose_layout", arguments: { candidate: { dock: ["com.nope"] } } });
    assert.equal(rejected.isError, true);
    assert.match(text(rejected), /^The candidate was rejected:\n- .*'com\.nope'/);
  });

  await step("a closed application is reported to the assistant", async () => {
    provider.stdin.end();
    await new Promise((resolve) => provider.once("exit", resolve));
    const result = await client.callTool({ name: "get_status", arguments: {} });
    assert.equal(result.isError, true);
    assert.equal(text(result), "Open Gridloom, turn on AI assistants in Settings, and read your iPhone first.");
    assert.ok(helperLog.includes(`[gridloom-mcp] ready (socket: ${socketPath})`), helperLog);
    assert.ok(helperLog.includes(`[gridloom-mcp] app socket not available at ${socketPath}`), helperLog);
  });

  await client.close();
  console.log(`${passed} passed, 0 failed`);
} catch (error) {
  console.error("e2e failed:", error);
  console.error("helper log:\n" + helperLog);
  process.exitCode = 1;
} finally {
  provider.kill();
  rmSync(folder, { recursive: true, force: true });
}
