import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// The page's feature folders may depend on each other only one way: a folder never imports
// another that imports it back, directly or around a loop (tests and fakes included). Imports
// go to modules, never to a folder (there are no index barrels).
const SOURCE_ROOT = dirname(fileURLToPath(import.meta.url));
const IMPORT = /(?:from|import)\s+'(\.{1,2}\/[^']+)'/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const folderOf = (path: string) => relative(SOURCE_ROOT, path).split('/')[0];

function folderGraph(): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const file of sourceFiles(SOURCE_ROOT)) {
    for (const [, specifier] of readFileSync(file, 'utf8').matchAll(IMPORT)) {
      const from = folderOf(file);
      const to = folderOf(resolve(dirname(file), specifier));
      if (from === to) continue;
      if (!graph.has(from)) graph.set(from, new Set());
      graph.get(from)?.add(to);
    }
  }
  return graph;
}

/** Each loop as the folders along it, found by a depth-first walk. */
function loops(graph: Map<string, Set<string>>): string[][] {
  const found: string[][] = [];
  const done = new Set<string>();
  const walk = (folder: string, path: string[]) => {
    const at = path.indexOf(folder);
    if (at >= 0) {
      found.push([...path.slice(at), folder]);
      return;
    }
    if (done.has(folder)) return;
    for (const next of graph.get(folder) ?? []) walk(next, [...path, folder]);
    done.add(folder);
  };
  for (const folder of graph.keys()) walk(folder, []);
  return found;
}

describe('page folders', () => {
  it('import each other without loops', () => {
    const graph = folderGraph();
    expect(graph.get('main')?.size ?? 0).toBeGreaterThan(5);
    expect(loops(graph)).toEqual([]);
  });

  it('finds a loop when there is one', () => {
    const graph = new Map([
      ['a', new Set(['b'])],
      ['b', new Set(['c'])],
      ['c', new Set(['a'])],
    ]);
    expect(loops(graph)).toEqual([['a', 'b', 'c', 'a']]);
  });

  it('have no index barrels', () => {
    const barrels = sourceFiles(SOURCE_ROOT).filter((file) => /\/index\.tsx?$/.test(file));
    expect(barrels.map((file) => relative(SOURCE_ROOT, file))).toEqual([]);
  });
});
