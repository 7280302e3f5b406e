#!/usr/bin/env node
// Differential test of the native URL rules: generates a seeded corpus, runs it through the
// native driver and through the reference on Node's WHATWG URL, and compares line by line.
//
//   node run.mjs --driver PATH [--origin https://plumoki.example] [--size 30000] [--seed 1]
//                [--write-corpus FILE]

import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { parseOrigin, referenceIsUnsound, referenceLine } from './allow-list.mjs';
import { generateCorpus } from './generate.mjs';

const { values } = parseArgs({
  options: {
    driver: { type: 'string' },
    origin: { type: 'string', default: 'https://plumoki.example' },
    size: { type: 'string', default: '30000' },
    seed: { type: 'string', default: '1' },
    'write-corpus': { type: 'string' },
    'max-report': { type: 'string', default: '20' },
  },
});

if (!values.driver) {
  console.error('--driver is required');
  process.exit(2);
}

const origin = parseOrigin(values.origin);
const size = Number(values.size);
const seed = Number(values.seed);
const corpus = generateCorpus(size, seed, origin);
const input = corpus.map((entry) => JSON.stringify(entry)).join('\n') + '\n';
if (values['write-corpus']) writeFileSync(values['write-corpus'], input);

const run = spawnSync(values.driver, [], { input, maxBuffer: 1 << 30, encoding: 'utf8' });
if (run.error || run.status !== 0) {
  console.error('driver failed:', run.error ?? `exit ${run.status}`, run.stderr);
  process.exit(1);
}
const actual = run.stdout.split('\n');
actual.pop();
if (actual.length !== corpus.length) {
  console.error(`driver gave ${actual.length} lines for ${corpus.length} inputs`);
  process.exit(1);
}

let disagreements = 0;
let unsound = 0;
const counts = new Map();
corpus.forEach(([method, text], i) => {
  if (referenceIsUnsound(text)) {
    unsound += 1;
    return;
  }
  const expected = referenceLine(origin, method, text);
  const key = expected.split('\t').slice(0, 2).join(' | ');
  counts.set(key, (counts.get(key) ?? 0) + 1);
  if (expected === actual[i]) return;
  disagreements += 1;
  if (disagreements <= Number(values['max-report'])) {
    console.error(`#${i} ${JSON.stringify([method, text])}\n  reference: ${expected}\n  native:    ${actual[i]}`);
  }
});

console.log(
  `seed ${seed}, origin ${values.origin}: ${corpus.length} URLs, ${disagreements} disagreements, ` +
    `${unsound} left out where Node's URL is known to be wrong`,
);
for (const [key, count] of [...counts].sort((a, b) => b[1] - a[1])) console.log(`  ${String(count).padStart(6)}  ${key}`);
process.exit(disagreements === 0 ? 0 : 1);
