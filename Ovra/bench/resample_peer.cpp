// The native resamplers beside which the Ovra kernels are measured: the
// same second of a 44.1 kHz PCM16 1 kHz sine, mono and stereo, to 48 kHz,
// fed 1024 frames at a time as a stream is. For each: the frames made per
// CPU second, that over 48000 as voices (resampling alone), and the SNR
// against the exact sine at the best whole-frame alignment (the
// resamplers' latencies differ). Built for the host by resample.sh; prints
// the lines of ovra_resample_bench.
//   resample_peer [--quick]
#include <samplerate.h>
#include <soxr.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Puts libsamplerate, libsoxr and speexdsp behind one callable shape, so that Measure can time and
// judge them alike. Each adapter takes interleaved float input and leaves the output vector cut to
// the frames it made. A pass creates and destroys its own resampler, so that set-up is part of the
// measured cost. main must settle s_rounds and s_seconds before the first Measure.
constexpr int SOURCE_RATE = 44100;
constexpr int OUTPUT_RATE = 48000;
constexpr int CHUNK = 1024;
constexpr double PI = 3.14159265358979323846;

int s_rounds = 3;
double s_seconds = 1.0;

double CpuSeconds () {
    timespec t = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Each value is rounded to a 16-bit step before it is scaled to float, so the input carries the
// rounding error of PCM16 although the libraries are fed floats. The peak of 16383 becomes about
// 0.49997.
std::vector<float> Sine (int channels) {
    std::vector<float> pcm((size_t)SOURCE_RATE * (size_t)channels);
    for (int i = 0; i < SOURCE_RATE; ++i) {
        float v = (float)std::lround(16383.0 * std::sin(2.0 * PI * 1000.0 * i / SOURCE_RATE)) / 32768.0f;
        for (int c = 0; c < channels; ++c)
            pcm[(size_t)i * (size_t)channels + (size_t)c] = v;
    }
    return pcm;
}

// One whole pass through a resampler: input, channels, output (filled,
// resized to what was made).
using Pass = std::function<void(const std::vector<float> &, int, std::vector<float> *)>;

// Tries delays of 0 to 255 frames and keeps the best result. The sine repeats every 48 output
// frames, so the range spans more than five periods; a latency that is not a whole number of
// frames still counts as noise. Output of 400 frames or fewer is not compared and answers -1000.
double Snr (const std::vector<float> & out, int channels) {
    size_t frames = out.size() / (size_t)channels;
    double best = -1000.0;
    for (size_t delay = 0; delay < 256 && frames > delay + 400; ++delay) {
        double signal = 0.0, noise = 0.0;
        // Leaves out 64 frames at either end, where a filter has silence or nothing on one side.
        // The outer loop's bound of 400 keeps the unsigned subtraction from wrapping.
        for (size_t k = 64; k + delay < frames - 64; ++k) {
            double exact = 16383.0 / 32768.0 * std::sin(2.0 * PI * 1000.0 * (double)k / OUTPUT_RATE);
            for (int c = 0; c < channels; ++c) {
                double e = out[(k + delay) * (size_t)channels + (size_t)c] - exact;
                signal += exact * exact;
                noise += e * e;
            }
        }
        double snr = 10.0 * std::log10(signal / noise);
        if (snr > best)
            best = snr;
    }
    return best;
}

void Measure (const char * name, const char * variant, int channels, const Pass & pass) {
    std::vector<float> in = Sine(channels), out;
    // This pass is not timed: it supplies the output for the SNR and grows the vector, whose
    // storage the timed passes then reuse.
    pass(in, channels, &out);
    double snr = Snr(out, channels);
    double best = 0.0;
    for (int round = 0; round < s_rounds; ++round) {
        double start = CpuSeconds(), now = start, frames = 0.0;
        do {
            pass(in, channels, &out);
            // Counts the frames really made, not the nominal 48000 a pass. A hundred passes of
            // 48000 frames in 1.2 CPU seconds give 4,000,000 frames per second, or 83.3 voices.
            frames += (double)(out.size() / (size_t)channels);
            now = CpuSeconds();
        } while (now - start < s_seconds);
        if (frames / (now - start) > best)
            best = frames / (now - start);
    }
    printf("%s\t%s\t%d\t%.0f\t%.1f\t%.1f\n", name, variant, channels, best, best / OUTPUT_RATE, snr);
    fflush(stdout);
}

// The converter type is captured by value because the returned callable outlives this call.
Pass Samplerate (int type) {
    return [type] (const std::vector<float> & in, int channels, std::vector<float> * out) {
        int error = 0;
        SRC_STATE * state = src_new(type, channels, &error);
        // Room for the 48000 frames expected from one second of input, with 4096 to spare for a
        // filter's tail.
        out->assign((size_t)(OUTPUT_RATE + 4096) * (size_t)channels, 0.0f);
        size_t made = 0;
        size_t frames = in.size() / (size_t)channels;
        // If src_new fails the loop is skipped and the output ends up empty, which Measure prints
        // as 0 frames and -1000 dB.
        for (size_t at = 0; state && at < frames;) {
            SRC_DATA data = {};
            size_t chunk = frames - at < (size_t)CHUNK ? frames - at : (size_t)CHUNK;
            data.data_in = in.data() + at * (size_t)channels;
            data.input_frames = (long)chunk;
            data.data_out = out->data() + made * (size_t)channels;
            data.output_frames = (long)(out->size() / (size_t)channels - made);
            // True for the last chunk only, the 68 frames left after 43 chunks of 1024; it tells
            // the library that no input follows.
            data.end_of_input = at + chunk == frames;
            data.src_ratio = (double)OUTPUT_RATE / SOURCE_RATE;
            if (src_process(state, &data) != 0)
                break;
            // The library may use less than it was offered; the rest is offered again at the start
            // of the next chunk.
            at += (size_t)data.input_frames_used;
            made += (size_t)data.output_frames_gen;
            // Without progress on either side the loop would never end.
            if (data.input_frames_used == 0 && data.output_frames_gen == 0)
                break;
        }
        src_delete(state);
        out->resize(made * (size_t)channels);
    };
}

Pass Soxr (unsigned long quality) {
    return [quality] (const std::vector<float> & in, int channels, std::vector<float> * out) {
        soxr_error_t error = nullptr;
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t q = soxr_quality_spec(quality, 0);
        soxr_t state = soxr_create(SOURCE_RATE, OUTPUT_RATE, (unsigned)channels, &error, &io, &q, nullptr);
        out->assign((size_t)(OUTPUT_RATE + 4096) * (size_t)channels, 0.0f);
        size_t made = 0;
        size_t frames = in.size() / (size_t)channels;
        // Runs on past the end of the input: an empty chunk is passed as a null pointer, which
        // tells libsoxr to drain what it still holds, and the loop stops when a drain gives
        // nothing more.
        for (size_t at = 0; state && !error;) {
            size_t chunk = frames - at < (size_t)CHUNK ? frames - at : (size_t)CHUNK;
            size_t used = 0, got = 0;
            error = soxr_process(state, chunk ? in.data() + at * (size_t)channels : nullptr, chunk, &used, out->data() + made * (size_t)channels, out->size() / (size_t)channels - made, &got);
            at += used;
            made += got;
            if (chunk == 0 && got == 0)
                break;
        }
        soxr_delete(state);
        out->resize(made * (size_t)channels);
    };
}

Pass Speex (int quality) {
    return [quality] (const std::vector<float> & in, int channels, std::vector<float> * out) {
        int error = 0;
        SpeexResamplerState * state = speex_resampler_init((spx_uint32_t)channels, SOURCE_RATE, OUTPUT_RATE, quality, &error);
        // Must come before the first process call: it drops the leading zeros of the filter's
        // latency from the output.
        speex_resampler_skip_zeros(state);
        out->assign((size_t)(OUTPUT_RATE + 4096) * (size_t)channels, 0.0f);
        size_t made = 0;
        size_t frames = in.size() / (size_t)channels;
        for (size_t at = 0; state && at < frames;) {
            spx_uint32_t chunk = (spx_uint32_t)(frames - at < (size_t)CHUNK ? frames - at : (size_t)CHUNK);
            spx_uint32_t room = (spx_uint32_t)(out->size() / (size_t)channels - made);
            // chunk and room go in as the frames offered and the space left, and come back as the
            // frames used and made.
            speex_resampler_process_interleaved_float(state, in.data() + at * (size_t)channels, &chunk, out->data() + made * (size_t)channels, &room);
            at += chunk;
            made += room;
            if (chunk == 0)
                break;
        }
        speex_resampler_destroy(state);
        out->resize(made * (size_t)channels);
    };
}

} // namespace

int main (int argc, char ** argv) {
    if (argc > 1 && !strcmp(argv[1], "--quick")) {
        s_rounds = 1;
        s_seconds = 0.3;
    }
    for (int channels : { 1, 2 }) {
        Measure("libsamplerate", "linear", channels, Samplerate(SRC_LINEAR));
        Measure("libsamplerate", "sinc fastest", channels, Samplerate(SRC_SINC_FASTEST));
        Measure("libsoxr", "quick", channels, Soxr(SOXR_QQ));
        Measure("libsoxr", "low", channels, Soxr(SOXR_LQ));
        Measure("speexdsp", "quality 0", channels, Speex(0));
        Measure("speexdsp", "quality 3", channels, Speex(3));
    }
    return 0;
}
