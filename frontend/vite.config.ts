import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const require = createRequire(import.meta.url);
const galmuriDist = join(dirname(require.resolve('galmuri/package.json')), 'dist');

// The page's four font files come straight from the galmuri package. DungGeunMo is not
// published on npm, so Galmuri11-Bold stands in under the name the stylesheet asks for.
const pageFonts: Record<string, string> = {
  'Galmuri9.ttf': 'Galmuri9.ttf',
  'Galmuri11.ttf': 'Galmuri11.ttf',
  'Galmuri14.ttf': 'Galmuri14.ttf',
  'DungGeunMo.ttf': 'Galmuri11-Bold.ttf',
};

function galmuriFonts(): Plugin {
  return {
    name: 'plumoki-galmuri-fonts',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const source = req.url ? pageFonts[req.url.replace(/^\//, '')] : undefined;
        if (!source) return next();
        res.setHeader('Content-Type', 'application/font-sfnt');
        res.end(readFileSync(join(galmuriDist, source)));
      });
    },
    generateBundle() {
      for (const [fileName, source] of Object.entries(pageFonts)) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(join(galmuriDist, source)) });
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), galmuriFonts()],
  define: {
    __SERVICE_ORIGIN__: JSON.stringify(process.env.PLUMOKI_SERVICE_ORIGIN ?? 'https://plumoki.example'),
    __VIDEO_CHANNEL_ID__: JSON.stringify(process.env.PLUMOKI_VIDEO_CHANNEL_ID ?? ''),
  },
  build: {
    outDir: process.env.PLUMOKI_PAGE_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: { output: { codeSplitting: false, assetFileNames: 'assets/index-[hash][extname]' } },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./vitest.setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    // Component tests render whole views; a loaded CI machine must not turn slowness into failures.
    testTimeout: 30000,
  },
});
