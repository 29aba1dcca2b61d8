import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vitest/config";

const assetsDir = fileURLToPath(new URL("../assets", import.meta.url));
const iconPath = `${assetsDir}/icon.png`;

// The application image lives with the other product assets at the repository root; the page
// and the host expect it at /icon.png next to index.html.
function appIcon(): Plugin {
  return {
    name: "sonorix-app-icon",
    configureServer(server) {
      server.middlewares.use("/icon.png", (_request, response) => {
        response.setHeader("Content-Type", "image/png");
        response.end(readFileSync(iconPath));
      });
    },
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "icon.png", source: readFileSync(iconPath) });
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), appIcon()],
  resolve: {
    alias: { "@assets": assetsDir },
  },
  server: {
    fs: { allow: [".", assetsDir] },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Every asset stays a separate hashed file under /assets/.
    assetsInlineLimit: 0,
    // One script: the page loads from memory in one request, no lazy chunks.
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
