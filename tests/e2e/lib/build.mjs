// Finds the build tree the tests run against: ORVANTA_BUILD_DIR (run.sh sets it), else ../../build.
import { existsSync } from 'node:fs';
import path from 'node:path';
import { E2E_DIR } from './browser.mjs';

export function buildDir() {
  return path.resolve(process.env.ORVANTA_BUILD_DIR || path.join(E2E_DIR, '..', '..', 'build'));
}

// A program of build/bin; fails with a hint when it has not been built.
export function buildProgram(name) {
  const file = path.join(buildDir(), 'bin', name);
  if (!existsSync(file)) {
    throw new Error(`${file} is missing: build it first (cmake --build ${buildDir()} --target ${name})`);
  }
  return file;
}
