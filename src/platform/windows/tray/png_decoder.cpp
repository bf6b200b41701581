/*
 * Decodes a PNG held in memory into a TrayImage by chaining WIC objects: stream, decoder, first
 * frame, then a converter to 32-bit BGRA whose pixels are copied out and reordered to RGBA. Each
 * step needs the object made by the one before it, and the first failing step ends the call with
 * its name and HRESULT as text. The size is checked before the pixel buffer is allocated.
 */
#include "platform/windows/tray/png_decoder.hpp"

#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <utility>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"

namespace skydrift::windows_tray {

namespace {

constexpr UINT kMaxSide = 1024;  // tray images are small; a bigger one is not a tray image

// Balances COM's per-thread count for one decode. CoInitializeEx also succeeds with S_FALSE when
// the thread had already joined, and that needs its own CoUninitialize. When the thread is in
// another kind of apartment the call fails, joined_ stays false and the destructor leaves that
// apartment alone.
class ComScope {
 public:
  ComScope() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (joined_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool joined_;
};

std::unexpected<std::string> failed(std::string_view what, HRESULT result) {
  return std::unexpected(win::hresult_text(what, result));
}

}  // namespace

std::expected<TrayImage, std::string> decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) return std::unexpected(std::string("empty PNG"));
  // Must stay declared before the ComPtrs: locals are destroyed in reverse order, so the WIC
  // objects are released before COM is left.
  const ComScope com;
  win::ComPtr<IWICImagingFactory> factory;
  HRESULT result =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()));
  if (FAILED(result)) return failed("CoCreateInstance(WICImagingFactory)", result);
  win::ComPtr<IWICStream> stream;
  result = factory->CreateStream(stream.put());
  if (FAILED(result)) return failed("CreateStream", result);
  // WIC only reads the buffer.
  result =
      stream->InitializeFromMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()));
  if (FAILED(result)) return failed("InitializeFromMemory", result);
  win::ComPtr<IWICBitmapDecoder> decoder;
  result = factory->CreateDecoderFromStream(stream.get(), &GUID_ContainerFormatPng,
                                            WICDecodeMetadataCacheOnDemand, decoder.put());
  if (FAILED(result)) return failed("CreateDecoderFromStream", result);
  win::ComPtr<IWICBitmapFrameDecode> frame;
  result = decoder->GetFrame(0, frame.put());
  if (FAILED(result)) return failed("GetFrame", result);
  win::ComPtr<IWICFormatConverter> converter;
  result = factory->CreateFormatConverter(converter.put());
  if (FAILED(result)) return failed("CreateFormatConverter", result);
  result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                 nullptr, 0, WICBitmapPaletteTypeCustom);
  if (FAILED(result)) return failed("IWICFormatConverter::Initialize", result);
  UINT width = 0;
  UINT height = 0;
  result = converter->GetSize(&width, &height);
  if (FAILED(result)) return failed("GetSize", result);
  // Bounds the allocation below: at 1024 x 1024 it is 4 MiB, and width * 4 stays far from
  // overflowing a UINT.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return std::unexpected(std::string("PNG size out of range"));
  }
  TrayImage image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // A null rectangle means the whole picture; the stride is width * 4 because the rows in rgba
  // have no padding.
  result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()),
                                 image.rgba.data());
  if (FAILED(result)) return failed("CopyPixels", result);
  for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
    std::swap(image.rgba[at], image.rgba[at + 2]);  // BGRA to RGBA
  }
  return image;
}

}  // namespace skydrift::windows_tray
