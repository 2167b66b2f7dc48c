// Movies over FFmpeg (see plat_movie.h).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_files.h"
#include "platform/plat_movie.h"

namespace {

// Size of the read buffer given to avio_alloc_context. It is allocated with av_malloc because
// plat_movie_close frees it through the I/O context with av_freep.
constexpr int IO_BUFFER = 16384;

// When zero, plat_movie_wait returns without sleeping for every frame after the first. Only
// plat_movie_set_real_time changes it.
int real_time = 1;
// Shared by all movies. It grows only in take_frame, and only for frames that are accepted.
uint32_t frames_decoded;

using Clock = std::chrono::steady_clock;

}  // namespace

// Each movie has one source, either data/size/pos or file. FFmpeg's I/O callbacks reach that
// source because the struct itself is passed as their opaque pointer. plat_movie_close frees
// whatever members are set, so it also works on a movie that was only partly opened.
struct sPlatMovie {
  AVFormatContext *format = nullptr;
  AVIOContext *io = nullptr;
  AVCodecContext *video = nullptr;
  AVCodecContext *audio = nullptr;
  SwrContext *swr = nullptr;
  // push_audio compares every decoded audio frame with these three values, which were recorded
  // when the resampler was set up.
  int audio_format = -1, audio_channels = 0, audio_rate = 0;  // what the resampler was set up for
  AVPacket *packet = nullptr;
  AVFrame *frame = nullptr;
  int video_index = -1, audio_index = -1;
  sPlatMovieInfo info{};
  // Memory source.
  const uint8_t *data = nullptr;
  // pos is moved only by read_memory and seek_memory, and always stays within 0..size.
  size_t size = 0, pos = 0;
  std::FILE *file = nullptr;
  // When sound is off, push_audio still decodes and resamples the audio but does not push it.
  int sound = 0;
  int eof = 0;    // the demuxer has no more packets (the decoder is being drained)
  int first = 1;  // no frame yet: the palette counts as changed
  uint32_t last_palette[256]{};
  uint32_t shown = 0;  // frames handed out
  // Set on the first plat_movie_wait call made while no frame has been shown. Frame k is due at
  // start + k * frame_us.
  Clock::time_point start;
};

namespace {

// Copies min(n, size - pos) bytes and returns AVERROR_EOF instead of 0 at the end. For example,
// with size 10, pos 8 and n 4, it copies 2 bytes, leaves pos at 10, and the next call returns EOF.
int read_memory(void *opaque, uint8_t *buf, int n) {
  auto *m = static_cast<sPlatMovie *>(opaque);
  size_t left = m->size - m->pos;
  if (left == 0) return AVERROR_EOF;
  size_t k = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}

// The whence & 3 mask strips flag bits such as AVSEEK_FORCE. A target outside 0..size leaves pos
// unchanged. For example, pos 40 with SEEK_CUR and -50 gives -10, which returns EINVAL. Seeking to
// exactly size is allowed.
int64_t seek_memory(void *opaque, int64_t offset, int whence) {
  auto *m = static_cast<sPlatMovie *>(opaque);
  if (whence & AVSEEK_SIZE) return static_cast<int64_t>(m->size);
  int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<int64_t>(m->pos)
                 : (whence & 3) == SEEK_END ? static_cast<int64_t>(m->size)
                                            : 0;
  int64_t at = base + offset;
  if (at < 0 || at > static_cast<int64_t>(m->size)) return AVERROR(EINVAL);
  m->pos = static_cast<size_t>(at);
  return at;
}

// A zero-length fread, whether at end of file or on a read error, is reported as AVERROR_EOF.
int read_file(void *opaque, uint8_t *buf, int n) {
  auto *m = static_cast<sPlatMovie *>(opaque);
  size_t k = std::fread(buf, 1, static_cast<size_t>(n), m->file);
  return k ? static_cast<int>(k) : AVERROR_EOF;
}

// A size query finds the end by seeking there, then goes back to the saved position so the read
// position is left as it was.
int64_t seek_file(void *opaque, int64_t offset, int whence) {
  auto *m = static_cast<sPlatMovie *>(opaque);
  if (whence & AVSEEK_SIZE) {
    long at = std::ftell(m->file);
    std::fseek(m->file, 0, SEEK_END);
    long end = std::ftell(m->file);
    std::fseek(m->file, at, SEEK_SET);
    return end;
  }
  if (std::fseek(m->file, static_cast<long>(offset), whence & 3) != 0) return AVERROR(EINVAL);
  return std::ftell(m->file);
}

// thread_count 1 keeps decoding on the calling thread. On any failure the context is freed and
// null is returned.
AVCodecContext *open_decoder(const AVStream *st) {
  const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext *c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

// Rejects sample rates outside 1..192000 and channel counts outside 1..8. It then builds a
// resampler to interleaved 16-bit stereo at PLAT_AUDIO_RATE. On failure the caller drops the audio
// decoder and the movie plays without sound.
bool open_audio(sPlatMovie *m) {
  AVCodecContext *a = m->audio;
  if (a->sample_rate <= 0 || a->sample_rate > 192000 || a->ch_layout.nb_channels < 1 ||
      a->ch_layout.nb_channels > 8)
    return false;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&m->swr, &stereo, AV_SAMPLE_FMT_S16, PLAT_AUDIO_RATE, &a->ch_layout, a->sample_fmt,
                          a->sample_rate, 0, nullptr) < 0 ||
      swr_init(m->swr) < 0) {
    swr_free(&m->swr);
    return false;
  }
  m->audio_format = a->sample_fmt;
  m->audio_channels = a->ch_layout.nb_channels;
  m->audio_rate = a->sample_rate;
  return true;
}

uint32_t le32(const uint8_t *p) {
  // The top byte is widened first so that shifting it by 24 cannot overflow an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The header's sizes checked before the demuxer sees them: a movie must fit the caps, and the
// file must be long enough for its frame table and trees (the demuxer allocates by them).
bool header_fits(sPlatMovie *m, int (*reader)(void *, uint8_t *, int),
                 int64_t (*seeker)(void *, int64_t, int)) {
  constexpr int HEADER = 104;
  uint8_t h[HEADER];
  int got = 0;
  // Repeats short reads until all 104 bytes are in. A reader result of zero or an error means the
  // header is refused.
  while (got < HEADER) {
    int n = reader(m, h + got, HEADER - got);
    if (n <= 0) return false;
    got += n;
  }
  int64_t size = seeker(m, 0, AVSEEK_SIZE);
  // Rewinds the source so the demuxer reads the header again from the start.
  if (seeker(m, 0, SEEK_SET) != 0 || size < HEADER) return false;
  if (std::memcmp(h, "SMK2", 4) != 0 && std::memcmp(h, "SMK4", 4) != 0) return false;
  uint32_t w = le32(h + 4), hgt = le32(h + 8), frames = le32(h + 12), flags = le32(h + 20),
           trees = le32(h + 52);
  if (flags & 1) frames++;  // the ring frame
  if (w < 1 || hgt < 1 || w > PLAT_MOVIE_MAX_SIDE || hgt > PLAT_MOVIE_MAX_SIDE) return false;
  if (frames < 1 || frames > PLAT_MOVIE_MAX_FRAMES) return false;
  // For example, 100 frames and a trees value of 5000 need at least 104 + 500 + 5000 = 5604 bytes
  // of file.
  return HEADER + 5 * static_cast<int64_t>(frames) + trees <= size;
}

// Any failure calls plat_movie_close, which frees m and any file it holds, so callers must not
// touch m after a null return.
sPlatMovie *open_with(sPlatMovie *m, int (*reader)(void *, uint8_t *, int),
                      int64_t (*seeker)(void *, int64_t, int)) {
  if (!header_fits(m, reader, seeker)) {
    plat_movie_close(m);
    return nullptr;
  }
  static bool quiet = false;
  if (!quiet) {
    // The log level is process-wide, so it is set only on the first open that passes the header
    // check.
    av_log_set_level(AV_LOG_QUIET);
    quiet = true;
  }
  auto *buffer = static_cast<uint8_t *>(av_malloc(IO_BUFFER));
  // A write flag of 0 and no write callback make the context read-only.
  m->io = buffer ? avio_alloc_context(buffer, IO_BUFFER, 0, m, reader, nullptr, seeker) : nullptr;
  if (!m->io) {
    av_free(buffer);
    plat_movie_close(m);
    return nullptr;
  }
  m->format = avformat_alloc_context();
  if (!m->format) {
    plat_movie_close(m);
    return nullptr;
  }
  m->format->pb = m->io;
  // Only the Smacker demuxer is asked: nothing else may interpret the file.
  const AVInputFormat *smk = av_find_input_format("smk");
  if (!smk || avformat_open_input(&m->format, nullptr, smk, nullptr) < 0) {
    m->format = nullptr;  // freed by the failed open
    plat_movie_close(m);
    return nullptr;
  }
  // Only the first video stream and the first audio stream are kept. plat_movie_next_frame
  // discards packets from any other stream.
  for (unsigned i = 0; i < m->format->nb_streams; i++) {
    const AVStream *st = m->format->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && m->video_index < 0)
      m->video_index = static_cast<int>(i);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && m->audio_index < 0)
      m->audio_index = static_cast<int>(i);
  }
  if (m->video_index < 0) {
    plat_movie_close(m);
    return nullptr;
  }
  const AVStream *vs = m->format->streams[m->video_index];
  int w = vs->codecpar->width, h = vs->codecpar->height;
  // Duration is checked against the frame cap here, before it is narrowed to int32 for
  // info.frames.
  if (w < 1 || h < 1 || w > PLAT_MOVIE_MAX_SIDE || h > PLAT_MOVIE_MAX_SIDE || vs->duration < 0 ||
      vs->duration > PLAT_MOVIE_MAX_FRAMES) {
    plat_movie_close(m);
    return nullptr;
  }
  m->video = open_decoder(vs);
  if (!m->video) {
    plat_movie_close(m);
    return nullptr;
  }
  if (m->audio_index >= 0) {
    m->audio = open_decoder(m->format->streams[m->audio_index]);
    // A failed audio setup does not fail the open; it only leaves has_audio at 0.
    if (m->audio && !open_audio(m)) avcodec_free_context(&m->audio);
  }
  m->packet = av_packet_alloc();
  m->frame = av_frame_alloc();
  if (!m->packet || !m->frame) {
    plat_movie_close(m);
    return nullptr;
  }
  m->info.width = w;
  m->info.height = h;
  m->info.frames = static_cast<int32_t>(vs->duration);
  double tb = av_q2d(vs->time_base);
  // One frame a time-base tick; kept within 1 ms to 1 s.
  m->info.frame_us = tb > 0.001 && tb < 1.0 ? static_cast<int32_t>(tb * 1e6) : tb >= 1.0 ? 1000000 : 1000;
  m->info.has_audio = m->audio != nullptr;
  return m;
}

void push_audio(sPlatMovie *m) {
  // If the decoder rejects the packet, that packet's audio is lost. The caller unrefs the packet
  // afterwards.
  if (avcodec_send_packet(m->audio, m->packet) < 0) return;
  while (avcodec_receive_frame(m->audio, m->frame) == 0) {
    // A frame in another form than the resampler expects would be read out of bounds: dropped.
    const AVFrame *f = m->frame;
    if (f->format != m->audio_format || f->ch_layout.nb_channels != m->audio_channels ||
        f->sample_rate != m->audio_rate || f->nb_samples <= 0) {
      av_frame_unref(m->frame);
      continue;
    }
    // Frames whose output could reach four seconds' worth of samples are skipped. The buffer holds
    // two int16 values per output sample, one for each stereo channel.
    int out_max = swr_get_out_samples(m->swr, m->frame->nb_samples);
    if (out_max > 0 && out_max < PLAT_AUDIO_RATE * 4) {
      std::vector<int16_t> out(static_cast<size_t>(out_max) * 2);
      uint8_t *dst = reinterpret_cast<uint8_t *>(out.data());
      int n = swr_convert(m->swr, &dst, out_max, const_cast<const uint8_t **>(m->frame->extended_data),
                          m->frame->nb_samples);
      // n is the number of stereo sample pairs that swr_convert actually produced.
      if (n > 0 && m->sound) plat_audio_stream_push(out.data(), n);
    }
    av_frame_unref(m->frame);
  }
}

// Copies a decoded frame out: 1 when it has the movie's size and format.
int take_frame(sPlatMovie *m, uint8_t *pixels, uint32_t palette[256], int *changed) {
  AVFrame *f = m->frame;
  // A frame that is not PAL8 or has the wrong size returns 0, which plat_movie_next_frame passes
  // straight back as the end of the movie.
  int ok = f->format == AV_PIX_FMT_PAL8 && f->width == m->info.width && f->height == m->info.height &&
           f->data[0] && f->data[1];
  if (ok) {
    for (int y = 0; y < f->height; y++)
      std::memcpy(pixels + static_cast<size_t>(y) * f->width,
                  f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], static_cast<size_t>(f->width));
    const auto *pal = reinterpret_cast<const uint32_t *>(f->data[1]);
    // Starting from first makes the first frame always report a changed palette. Alpha bytes are
    // masked off, so they never count as a change.
    int differs = m->first;
    for (int i = 0; i < 256; i++) {
      uint32_t c = pal[i] & 0xFFFFFF;
      differs |= c != m->last_palette[i];
      m->last_palette[i] = c;
      palette[i] = c;
    }
    *changed = differs;
    m->first = 0;
    m->shown++;
    frames_decoded++;
  }
  // The frame is unreffed whether it was taken or refused.
  av_frame_unref(f);
  return ok;
}

}  // namespace

sPlatMovie *plat_movie_open(const char *path) {
  std::FILE *f = path ? plat_fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  auto *m = new sPlatMovie;
  // file is stored before open_with runs, so every failure path closes it.
  m->file = f;
  return open_with(m, read_file, seek_file);
}

sPlatMovie *plat_movie_open_memory(const uint8_t *data, size_t size) {
  if (!data || size == 0) return nullptr;
  auto *m = new sPlatMovie;
  // The bytes are not copied, so they must outlive the movie.
  m->data = data;
  m->size = size;
  return open_with(m, read_memory, seek_memory);
}

void plat_movie_info(const sPlatMovie *movie, sPlatMovieInfo *info) {
  if (info) *info = movie ? movie->info : sPlatMovieInfo{};
}

int plat_movie_next_frame(sPlatMovie *m, uint8_t *pixels, uint32_t palette[256], int *changed) {
  if (!m || !pixels || !palette || !changed) return 0;
  *changed = 0;
  // Loops until a frame comes out. When the decoder wants input it reads a packet. When the
  // demuxer runs out, a null packet is sent once to drain the decoder.
  for (;;) {
    int r = avcodec_receive_frame(m->video, m->frame);
    if (r == 0) return take_frame(m, pixels, palette, changed);
    // After draining, receive returns AVERROR_EOF rather than EAGAIN, so the loop ends with 0.
    if (r != AVERROR(EAGAIN) || m->eof) return 0;
    if (av_read_frame(m->format, m->packet) < 0) {
      m->eof = 1;
      avcodec_send_packet(m->video, nullptr);  // drain what the decoder holds
      continue;
    }
    if (m->packet->stream_index == m->video_index) {
      int s = avcodec_send_packet(m->video, m->packet);
      av_packet_unref(m->packet);
      // Any send error other than EAGAIN ends decoding.
      if (s < 0 && s != AVERROR(EAGAIN)) return 0;
    } else {
      if (m->packet->stream_index == m->audio_index && m->audio) push_audio(m);
      av_packet_unref(m->packet);
    }
  }
}

void plat_movie_sound(sPlatMovie *movie, int on) {
  if (movie) movie->sound = on;
}

void plat_movie_wait(sPlatMovie *m) {
  if (!m) return;
  // A call made before any frame has been shown starts the clock and returns at once.
  if (m->shown == 0) {
    m->start = Clock::now();
    return;
  }
  if (!real_time) return;
  // For example, with frame_us 66666 and three frames shown, the next frame is due 199998 µs after
  // start.
  auto due = m->start + std::chrono::microseconds(static_cast<int64_t>(m->info.frame_us) * m->shown);
  std::this_thread::sleep_until(due);
}

void plat_movie_close(sPlatMovie *m) {
  if (!m) return;
  av_frame_free(&m->frame);
  av_packet_free(&m->packet);
  swr_free(&m->swr);
  avcodec_free_context(&m->video);
  avcodec_free_context(&m->audio);
  // The format context is closed before the I/O context it reads through. The buffer is freed
  // through m->io->buffer, not through the pointer that was first allocated.
  if (m->format) avformat_close_input(&m->format);
  if (m->io) {
    av_freep(&m->io->buffer);
    avio_context_free(&m->io);
  }
  if (m->file) std::fclose(m->file);
  delete m;
}

// Meant for tests, so that playback runs without sleeping.
void plat_movie_set_real_time(int on) { real_time = on; }
// A plain read with no reset.
uint32_t plat_movie_frames_decoded() { return frames_decoded; }
