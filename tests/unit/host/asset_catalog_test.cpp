/*
 * Feeds hand-made asset tables to AssetCatalog and checks what a lookup gives back. A compressed
 * row must come back unpacked, a plain row byte for byte, and an unknown path or a body that does
 * not unpack gives no asset. The tables close with a row of nulls, as kEmbeddedAssets does.
 */
#include "host/asset_catalog.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonorix::host {

// The application's own table is generated at build time; these tests bring their own.
const EmbeddedAsset kEmbeddedAssets[] = {{nullptr, nullptr, false, nullptr, 0, 0}};

namespace {

std::vector<unsigned char> brotli(const std::string& text) {
  // The buffer starts at the worst-case size. BrotliEncoderCompress reads its capacity from size
  // and writes the used length back there, so the resize cuts off the tail.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

TEST(AssetCatalog, ServesPlainAndCompressedFilesByExactPath) {
  const std::string page = "<!doctype html>" + std::string(2000, 'x');
  const auto compressed = brotli(page);
  const unsigned char icon[] = {0x89, 'P', 'N', 'G'};
  const EmbeddedAsset table[] = {
      {"/index.html", "text/html", true, compressed.data(), compressed.size(), page.size()},
      {"/icon.png", "image/png", false, icon, sizeof icon, sizeof icon},
      {nullptr, nullptr, false, nullptr, 0, 0},
  };
  AssetCatalog catalog(table);

  // The query part is not held against the path, so "?v=1" still finds "/index.html".
  auto index = catalog.find("/index.html?v=1");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->body, page);
  EXPECT_EQ(index->mime_type, "text/html");
  auto png = catalog.find("/icon.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->body, std::string("\x89PNG", 4));
  EXPECT_EQ(png->mime_type, "image/png");

  for (const char* path : {"/", "/INDEX.html", "index.html", "/assets/", "/../index.html", ""})
    EXPECT_FALSE(catalog.find(path).has_value()) << path;
  // The sum counts unpacked sizes: 2015 bytes of page and 4 of icon give 2019.
  EXPECT_EQ(catalog.original_size(), page.size() + sizeof icon);
}

TEST(AssetCatalog, ACorruptCompressedFileIsNotServed) {
  const unsigned char garbage[] = {1, 2, 3, 4, 5};
  const EmbeddedAsset table[] = {
      {"/index.html", "text/html", true, garbage, sizeof garbage, 100},
      {nullptr, nullptr, false, nullptr, 0, 0},
  };
  EXPECT_FALSE(AssetCatalog(table).find("/index.html").has_value());
}

}  // namespace
}  // namespace sonorix::host
