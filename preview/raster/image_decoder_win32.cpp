// The raster decoding facility on Windows: WIC chooses the decoder from the stream's first bytes
// and converts the first frame to 8-bit RGBA.

#include <windows.h>  // first: the other system headers need it

#include <shlwapi.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <climits>
#include <string>

#include "preview/platform/system_error.h"
#include "preview/raster/image_decoder.h"
#include "preview/raster/picture_headers.h"

namespace orvane::preview {
namespace {

using Microsoft::WRL::ComPtr;

// About this many bytes of rows are copied out of the decoder at a time.
constexpr size_t kBandBytes = size_t{1} << 20;

std::string describe_hresult(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return platform::describe_win32_error(HRESULT_CODE(hr));
  return platform::describe_win32_error(static_cast<uint32_t>(hr));
}

DecodeFailure decoder_failure(const char* what, HRESULT hr) {
  return DecodeFailure{DecodeFailureKind::Decoder, std::string(what) + ": " + describe_hresult(hr)};
}

// COM for this thread while a picture is decoded. A thread that already runs COM keeps its own.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return hr_; }

 private:
  HRESULT hr_;
};

// A stream read at offsets; each read leaves the stream where the read ended.
class StreamPicture final : public PictureReader {
 public:
  StreamPicture(IStream* stream, uint64_t size) : stream_(stream), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, std::span<uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset || uint64_t{out.size()} > ULONG_MAX) return false;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    ULONG got = 0;
    return SUCCEEDED(stream_->Seek(at, STREAM_SEEK_SET, nullptr)) &&
           SUCCEEDED(stream_->Read(out.data(), static_cast<ULONG>(out.size()), &got)) && got == out.size();
  }

 private:
  IStream* stream_;
  uint64_t size_;
};

// Checks what the picture's header declares (check_picture_header) and returns the stream to its
// start; a stream whose size cannot be told is left to the decoder.
std::optional<DecodeFailure> check_stream_header(IStream* stream, const DecoderLimits& limits) {
  STATSTG stat{};
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    StreamPicture picture(stream, stat.cbSize.QuadPart);
    if (std::optional<DecodeFailure> refused = check_picture_header(picture, limits)) return refused;
  }
  const LARGE_INTEGER start{};
  const HRESULT hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return DecodeFailure{DecodeFailureKind::System, describe_hresult(hr)};
  return std::nullopt;
}

uint32_t bits_per_pixel(IWICImagingFactory* factory, const WICPixelFormatGUID& format) {
  ComPtr<IWICComponentInfo> info;
  if (FAILED(factory->CreateComponentInfo(format, &info))) return 0;
  ComPtr<IWICPixelFormatInfo> pixel_info;
  if (FAILED(info.As(&pixel_info))) return 0;
  UINT bits = 0;
  if (FAILED(pixel_info->GetBitsPerPixel(&bits))) return 0;
  return bits;
}

// Decodes the picture of a stream at its start; COM is running on this thread.
std::expected<DecodedRgba, DecodeFailure> decode_stream(IStream* stream, const DecoderLimits& limits,
                                                        const ImageSizeCheck& check) {
  // WIC's decoders take their buffers from the header; what it declares is checked first.
  if (std::optional<DecodeFailure> refused = check_stream_header(stream, limits)) {
    return std::unexpected(std::move(*refused));
  }
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (FAILED(hr)) return std::unexpected(decoder_failure("the imaging component is not available", hr));

  ComPtr<IWICBitmapDecoder> decoder;
  hr = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  if (FAILED(hr)) return std::unexpected(decoder_failure("no decoder accepts the image", hr));
  ComPtr<IWICBitmapFrameDecode> frame;
  hr = decoder->GetFrame(0, &frame);
  if (FAILED(hr)) return std::unexpected(decoder_failure("the image has no readable frame", hr));

  UINT width = 0;
  UINT height = 0;
  hr = frame->GetSize(&width, &height);
  if (FAILED(hr)) return std::unexpected(decoder_failure("the image size could not be read", hr));
  if (width > limits.max_width || height > limits.max_height) {
    return std::unexpected(DecodeFailure{
        DecodeFailureKind::Decoder, "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels, beyond the decoder's limit of " +
                                        std::to_string(limits.max_width) + " x " +
                                        std::to_string(limits.max_height)});
  }
  WICPixelFormatGUID format{};
  hr = frame->GetPixelFormat(&format);
  if (FAILED(hr)) return std::unexpected(decoder_failure("the pixel format could not be read", hr));
  const uint64_t bits = bits_per_pixel(factory.Get(), format);
  const uint64_t decoded = (uint64_t{width} * (bits == 0 ? 32 : bits) + 7) / 8 * height;
  if (decoded > limits.max_bytes) return std::unexpected(decoded_size_failure(decoded, limits.max_bytes));
  if (check) {
    if (std::optional<std::string> refused = check(width, height)) {
      return std::unexpected(DecodeFailure{DecodeFailureKind::Rejected, std::move(*refused)});
    }
  }

  ComPtr<IWICBitmapSource> rgba;
  hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.Get(), &rgba);
  if (FAILED(hr)) return std::unexpected(decoder_failure("the image could not be converted to RGBA", hr));
  DecodedRgba out;
  out.width = width;
  out.height = height;
  if (width == 0 || height == 0) return out;
  // The picture is copied out a band of rows at a time and the output grows with each band, so a
  // picture whose data fails early costs no memory of ours beyond the rows that came out.
  const size_t row_bytes = size_t{width} * 4;
  const UINT band = static_cast<UINT>(std::clamp<size_t>(kBandBytes / row_bytes, 1, height));
  for (UINT y = 0; y < height; y += band) {
    const UINT rows = std::min(band, height - y);
    const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
    const size_t at = out.rgba.size();
    out.rgba.resize(at + rows * row_bytes);
    hr = rgba->CopyPixels(&rect, static_cast<UINT>(row_bytes), static_cast<UINT>(rows * row_bytes),
                          out.rgba.data() + at);
    if (FAILED(hr)) return std::unexpected(decoder_failure("the image could not be decoded", hr));
  }
  return out;
}

}  // namespace

std::expected<DecodedRgba, DecodeFailure> decode_image_file(const std::filesystem::path& path,
                                                            const DecoderLimits& limits,
                                                            const ImageSizeCheck& check) {
  ComScope com;
  if (!com.usable()) return std::unexpected(decoder_failure("COM could not be started", com.result()));
  ComPtr<IStream> stream;
  const HRESULT hr = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                            FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, &stream);
  if (FAILED(hr)) return std::unexpected(DecodeFailure{DecodeFailureKind::System, describe_hresult(hr)});
  return decode_stream(stream.Get(), limits, check);
}

std::expected<DecodedRgba, DecodeFailure> decode_image_bytes(std::span<const uint8_t> bytes,
                                                             const DecoderLimits& limits,
                                                             const ImageSizeCheck& check) {
  ComScope com;
  if (!com.usable()) return std::unexpected(decoder_failure("COM could not be started", com.result()));
  if (bytes.size() > UINT_MAX) {
    return std::unexpected(DecodeFailure{DecodeFailureKind::Decoder, "the image data is too large"});
  }
  // The stream keeps its own copy of the bytes.
  ComPtr<IStream> stream;
  stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!stream) return std::unexpected(DecodeFailure{DecodeFailureKind::System, "out of memory"});
  return decode_stream(stream.Get(), limits, check);
}

std::expected<DecodedRgba, DecodeFailure> decode_dib_bytes(std::span<const uint8_t> bytes,
                                                           const DecoderLimits& limits,
                                                           const ImageSizeCheck& check) {
  std::optional<std::vector<uint8_t>> file = bmp_file_header_for_dib(bytes);
  if (!file) {
    return std::unexpected(
        DecodeFailure{DecodeFailureKind::Decoder, "the bitmap information header is not readable"});
  }
  file->insert(file->end(), bytes.begin(), bytes.end());
  return decode_image_bytes(*file, limits, check);
}

}  // namespace orvane::preview
