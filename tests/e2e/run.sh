#!/usr/bin/env bash
# Installs the pinned MCP SDK into a work folder (once per lock file) and runs the end-to-end test in it.
# Usage: run.sh <source folder> <work folder> <gridloom-mcp> <provider>
set -euo pipefail
src=$1 work=$2 mcp=$3 provider=$4

command -v node >/dev/null || { echo "e2e: node is not installed (scripts/setup installs it)" >&2; exit 1; }
command -v npm >/dev/null || { echo "e2e: npm is not installed (scripts/setup installs it)" >&2; exit 1; }

mkdir -p "$work"
cp "$src/package.json" "$src/package-lock.json" "$src/e2e.mjs" "$work/"
stamp="$work/node_modules/.gridloom-lock"
if ! cmp -s "$src/package-lock.json" "$stamp"; then
  if ! (cd "$work" && npm ci --no-audit --no-fund --loglevel=error); then
    echo "e2e: npm could not install @modelcontextprotocol/sdk" >&2
    exit 1
  fi
  cp "$src/package-lock.json" "$stamp"
fi
exec node "$work/e2e.mjs" "$mcp" "$provider"
