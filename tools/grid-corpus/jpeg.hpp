/*
 * Packs an image's colour channels into tight RGB rows, compresses them to JPEG in memory, decodes
 * the result into the same buffer and writes it back over the image. Size and alpha stay as they
 * were; only colours pick up the compression loss. One error manager serves the encoder first and
 * then the decoder, whose lifetimes don't overlap.
 */
#pragma once
// JPEG round trip of a synthetic chart (libjpeg), the compression a
// photographed or downloaded chart has been through.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "chart_render.hpp"

namespace tavrin::gridcorpus {

inline void jpeg_round_trip(Image& im, int quality) {
  std::vector<unsigned char> rgb(std::size_t(im.width) * im.height * 3);
  for (std::size_t i = 0; i < std::size_t(im.width) * im.height; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = im.rgba[i * 4 + c];
  jpeg_compress_struct enc{};
  jpeg_error_mgr err{};
  enc.err = jpeg_std_error(&err);
  jpeg_create_compress(&enc);
  // Starting from null and zero makes libjpeg allocate the output buffer; destroying the encoder
  // leaves that buffer alive for the decoder, so it is freed here with std::free afterwards.
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&enc, &bytes, &size);
  enc.image_width = JDIMENSION(im.width);
  enc.image_height = JDIMENSION(im.height);
  enc.input_components = 3;
  enc.in_color_space = JCS_RGB;
  jpeg_set_defaults(&enc);
  jpeg_set_quality(&enc, quality, TRUE);
  jpeg_start_compress(&enc, TRUE);
  while (enc.next_scanline < enc.image_height) {
    JSAMPROW row = rgb.data() + std::size_t(enc.next_scanline) * im.width * 3;
    jpeg_write_scanlines(&enc, &row, 1);
  }
  jpeg_finish_compress(&enc);
  jpeg_destroy_compress(&enc);

  jpeg_decompress_struct dec{};
  dec.err = jpeg_std_error(&err);
  jpeg_create_decompress(&dec);
  jpeg_mem_src(&dec, bytes, size);
  jpeg_read_header(&dec, TRUE);
  dec.out_color_space = JCS_RGB;
  jpeg_start_decompress(&dec);
  while (dec.output_scanline < dec.output_height) {
    JSAMPROW row = rgb.data() + std::size_t(dec.output_scanline) * im.width * 3;
    jpeg_read_scanlines(&dec, &row, 1);
  }
  jpeg_finish_decompress(&dec);
  jpeg_destroy_decompress(&dec);
  std::free(bytes);
  for (std::size_t i = 0; i < std::size_t(im.width) * im.height; ++i)
    for (int c = 0; c < 3; ++c) im.rgba[i * 4 + c] = rgb[i * 3 + c];
}

}  // namespace tavrin::gridcorpus
