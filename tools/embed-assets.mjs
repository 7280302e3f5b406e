#!/usr/bin/env node
// Turns the page build into the program's embedded-asset tables: one Brotli blob per file,
// included by an assembler file, and a C++ table of paths, content types and script digests.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

function option(name) {
  const index = process.argv.indexOf(`--${name}`);
  if (index < 0 || index + 1 >= process.argv.length) throw new Error(`missing --${name}`);
  return process.argv[index + 1];
}

const distDir = option('dist');
const outDir = option('out');
const caBundle = option('ca-bundle');

const contentTypes = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.ttf': 'application/font-sfnt',
};

function listFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? listFiles(full) : [full];
  });
}

function extension(path) {
  const dot = path.lastIndexOf('.');
  return dot < 0 ? '' : path.slice(dot);
}

const files = listFiles(distDir)
  .map((full) => ({ full, path: '/' + relative(distDir, full).split(sep).join('/') }))
  .filter(({ path }) => contentTypes[extension(path)] !== undefined)
  .sort((a, b) => a.path.localeCompare(b.path));

const scripts = files.filter(({ path }) => path.endsWith('.js'));
if (scripts.length !== 1) throw new Error(`expected one page script, found ${scripts.length}`);
if (!files.some(({ path }) => path === '/index.html')) throw new Error('the page build has no /index.html');

const scriptDigest = `'sha256-${createHash('sha256').update(readFileSync(scripts[0].full)).digest('base64')}'`;

mkdirSync(join(outDir, 'blobs'), { recursive: true });

const cString = (text) => JSON.stringify(text);
const asm = ['    .section .rodata'];
const externs = [];
const rows = [];

files.forEach(({ full, path }, index) => {
  const compressed = brotliCompressSync(readFileSync(full), {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_GENERIC },
  });
  const blob = join(outDir, 'blobs', `asset${index}.br`);
  writeFileSync(blob, compressed);
  asm.push(`    .global plumoki_asset${index}_start`, `    .global plumoki_asset${index}_end`,
    `plumoki_asset${index}_start:`, `    .incbin ${cString(blob)}`, `plumoki_asset${index}_end:`);
  externs.push(`extern const char plumoki_asset${index}_start[];`, `extern const char plumoki_asset${index}_end[];`);
  rows.push(`    {${cString(path)}, ${cString(contentTypes[extension(path)])}, ` +
    `{plumoki_asset${index}_start, static_cast<std::size_t>(plumoki_asset${index}_end - plumoki_asset${index}_start)}},`);
});

asm.push('    .global plumoki_root_certificates_start', '    .global plumoki_root_certificates_end',
  'plumoki_root_certificates_start:', `    .incbin ${cString(caBundle)}`, 'plumoki_root_certificates_end:',
  '    .section .note.GNU-stack,"",@progbits', '');

const cpp = `// Generated from the page build; do not edit.
#include "assets/embedded_assets.hpp"

#include <cstddef>

extern "C" {
${externs.join('\n')}
extern const char plumoki_root_certificates_start[];
extern const char plumoki_root_certificates_end[];
}

namespace plumoki {
namespace {

const EmbeddedFile kFiles[] = {
${rows.join('\n')}
};

const std::string_view kGlobalScriptDigests[] = {${cString(scriptDigest)}};
const PageDigests kPageDigests[] = {{"/index.html", {}}};
const EmbeddedAssets kAssets{kFiles, kGlobalScriptDigests, kPageDigests};

}  // namespace

const EmbeddedAssets& embedded_page_assets() { return kAssets; }

std::string_view embedded_root_certificates() {
    return {plumoki_root_certificates_start,
            static_cast<std::size_t>(plumoki_root_certificates_end - plumoki_root_certificates_start)};
}

}  // namespace plumoki
`;

writeFileSync(join(outDir, 'embedded_blobs.S'), asm.join('\n'));
writeFileSync(join(outDir, 'embedded_assets.cpp'), cpp);
