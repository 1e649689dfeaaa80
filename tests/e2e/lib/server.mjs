// Runs the real build/bin/orvanta-server for the site tests: a fresh program folder with the demo school,
// a free port, and SIGTERM at the end. The server listens on every address; the tests talk only to
// 127.0.0.1 on the port it printed.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { buildProgram } from './build.mjs';

// A port nobody listens on right now (the kernel's pick for port 0).
export async function freePort() {
  const probe = createServer();
  await new Promise((resolve, reject) => {
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', resolve);
  });
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// Reads the demo accounts from the start-up text: lines "  <type>  <user>  <password>".
function parseAccounts(text) {
  const accounts = {};
  for (const line of text.split('\n')) {
    const match = /^\s+(\S+)\s+(\S+)\s+(\S+)\s*$/.exec(line);
    if (match) accounts[match[2]] = { type: match[1], username: match[2], password: match[3] };
  }
  return accounts;
}

// Starts the server and resolves once it has printed its site address (within timeoutMs).
// Returns { url, port, home, accounts, output(), stop() }. Given a home (and a port), the server runs
// on that program folder, which the caller then owns: stop() leaves it in place, so that a test can
// start the same school again on the same address.
export async function startOrvantaServer({ timeoutMs = 20_000, home: givenHome, port: givenPort } = {}) {
  const program = buildProgram('orvanta-server');
  const home = givenHome ?? mkdtempSync(path.join(os.tmpdir(), 'orvanta-e2e-site-'));
  const port = givenPort ?? await freePort();
  const child = spawn(program, ['--home', home, '--port', String(port), '--sample-school'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const cleanup = () => { if (!givenHome) rmSync(home, { recursive: true, force: true }); };
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`orvanta-server printed no address within ${timeoutMs} ms:\n${stdout}\n${stderr}`)),
        timeoutMs);
      const check = () => {
        if (new RegExp(`^http://\\S+:${port}/\\s*$`, 'm').test(stdout)) {
          clearTimeout(timer);
          resolve();
        }
      };
      child.stdout.on('data', check);
      check();
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        reject(new Error(`orvanta-server ended early (${code ?? signal}):\n${stdout}\n${stderr}`));
      });
    });
  } catch (error) {
    child.kill('SIGKILL');
    cleanup();
    throw error;
  }

  let stopped;
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    home,
    accounts: parseAccounts(stdout),
    output: () => ({ stdout, stderr }),
    // SIGTERM, then a bounded wait for a clean end; resolves with the exit status.
    stop: async (waitMs = 15_000) => {
      if (!stopped) {
        stopped = (async () => {
          child.kill('SIGTERM');
          let timer;
          const result = await Promise.race([
            exited,
            new Promise((resolve) => { timer = setTimeout(() => resolve(null), waitMs); }),
          ]);
          clearTimeout(timer);
          if (result === null) {
            child.kill('SIGKILL');
            await exited;
          }
          cleanup();
          return result ?? { code: null, signal: 'SIGKILL (no end after SIGTERM)' };
        })();
      }
      return stopped;
    },
  };
}
