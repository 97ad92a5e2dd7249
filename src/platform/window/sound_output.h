#pragma once
// The window's tones: a square wave queued on SDL's audio device, which is open only while tones
// play.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/window_sdl.h"
#include "shell/backend.h"

namespace kovir {

// The audio device, open only while tones play: an open device (and SDL's ALSA device watch)
// wakes the program all the time, so it is closed again a little after the last tone.
class SoundOutput {
 public:
  static constexpr auto kKeepOpen = std::chrono::seconds(3);
  // A device that could not be opened is tried again after this long at the earliest.
  static constexpr auto kRetryAfter = std::chrono::seconds(10);

  SoundOutput() = default;
  ~SoundOutput() { close(); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Queues the square wave of a tone; silent without a device.
  void play(float frequency_hz, float duration_ticks) {
    if (!open()) return;
    const auto samples = static_cast<std::size_t>(
        std::min(60.0, static_cast<double>(duration_ticks) / kClockTicksPerSecond) * rate_);
    std::vector<std::int16_t> wave(samples);
    const double period = rate_ / static_cast<double>(frequency_hz);
    constexpr std::int16_t kLevel = 6000;
    for (std::size_t i = 0; i < samples; ++i) {
      wave[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? kLevel : -kLevel;
    }
    checked(SDL_QueueAudio(device_, wave.data(),
                           static_cast<Uint32>(wave.size() * sizeof(std::int16_t))),
            "playing a tone");
    SDL_PauseAudioDevice(device_, 0);
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / rate_));
    playing_until_ = std::max(playing_until_, Clock::now()) + length;
  }

  // When the device is due to close (nullopt while it is closed).
  std::optional<Clock::time_point> close_due() const {
    if (device_ == 0) return std::nullopt;
    return playing_until_ + kKeepOpen;
  }
  void close_when_due() {
    if (const auto due = close_due(); due && Clock::now() >= *due) {
      if (SDL_GetQueuedAudioSize(device_) == 0) {
        close();
      } else {
        playing_until_ = Clock::now();  // the device played slower than the clock: wait on
      }
    }
  }

 private:
  bool open() {
    if (device_ != 0) return true;
    if (failed_at_ && Clock::now() - *failed_at_ < kRetryAfter) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      SDL_AudioSpec have{};
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ != 0) {
        rate_ = have.freq;
        failed_at_.reset();
        return true;
      }
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    failed_at_ = Clock::now();
    return false;
  }
  void close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  Clock::time_point playing_until_ = Clock::now();
  std::optional<Clock::time_point> failed_at_;
};

}  // namespace kovir
