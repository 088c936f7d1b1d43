// OpenAL Soft: opening the output or the loopback device, the voice pool, the EFX low-pass per voice, the
// mixer's pitch and cutoff on every voice, and the listener. OpenAL is right-handed (x right, y up, the
// listener looking along -z) while the world is left-handed (z forward): every position and direction
// crosses over with its z negated.
#include "engine/audio/openal_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {

// Plays one-shots on a fixed pool of OpenAL sources, to the sound card or into memory. Init opens
// the device, makes the context and fills the pool; after that PlayOneShot claims a voice,
// MoveSource and ReleaseSource find voices by their owner, and EndFrame brings the listener and
// mixer up to date, renders a loopback device and returns ended voices to the pool. The owner
// number ties these together: 0 marks a free voice, so callers must pass other numbers. OpenAL
// calls act on the current context, which is why the public operations that touch OpenAL begin
// with MakeCurrent.
struct OpenAlAudio::Voice {
  ALuint source = 0;
  ALuint filter = 0;
  uint64_t owner = 0;  // 0: free
  uint64_t start = 0;  // which one-shot this was, counted over the device's life
  AudioGroup group = AudioGroup::Master;
  float pitch = 1;
};

// Extension functions, looked up at run time. The loopback ones are filled only for a loopback
// device and the filter ones only when the device has EFX; otherwise they stay null.
struct OpenAlAudio::Api {
  LPALCLOOPBACKOPENDEVICESOFT loopbackOpen = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  LPALGENFILTERS genFilters = nullptr;
  LPALDELETEFILTERS deleteFilters = nullptr;
  LPALFILTERI filteri = nullptr;
  LPALFILTERF filterf = nullptr;
};

namespace {

ALCdevice* Dev(void* d) { return static_cast<ALCdevice*>(d); }
ALCcontext* Ctx(void* c) { return static_cast<ALCcontext*>(c); }

template <class F>
F AlcProc(ALCdevice* device, const char* name) {
  return reinterpret_cast<F>(alcGetProcAddress(device, name));
}
template <class F>
F AlProc(const char* name) {
  return reinterpret_cast<F>(alGetProcAddress(name));
}

int16_t ToPcm(float s) { return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

OpenAlAudio::OpenAlAudio() : api_(std::make_unique<Api>()) {}

std::unique_ptr<OpenAlAudio> OpenAlAudio::OpenDefault(std::string& error) {
  std::unique_ptr<OpenAlAudio> audio(new OpenAlAudio());
  if (!audio->Init(false, error)) return nullptr;
  return audio;
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::OpenLoopback(std::string& error) {
  std::unique_ptr<OpenAlAudio> audio(new OpenAlAudio());
  if (!audio->Init(true, error)) return nullptr;
  return audio;
}

bool OpenAlAudio::Init(bool loopback, std::string& error) {
  loopback_ = loopback;
  std::vector<ALCint> attributes;
  if (loopback) {
    // Asked of no device in particular, because the extension is itself needed to open the
    // loopback device.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      error = "OpenAL has no loopback device (ALC_SOFT_loopback)";
      return false;
    }
    api_->loopbackOpen = AlcProc<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    api_->formatSupported =
        AlcProc<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    api_->render = AlcProc<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    if (!api_->loopbackOpen || !api_->formatSupported || !api_->render) {
      error = "OpenAL's loopback functions are missing";
      return false;
    }
    device_ = api_->loopbackOpen(nullptr);
    if (!device_) {
      error = "OpenAL could not open a loopback device";
      return false;
    }
    if (!api_->formatSupported(Dev(device_), kLoopbackRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
      error = "OpenAL cannot render 48 kHz stereo 16-bit samples";
      return false;
    }
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                  ALC_SHORT_SOFT,           ALC_FREQUENCY,   kLoopbackRate};
    // Plain panning between the two channels: a rendered run reads the same on every machine's settings.
    if (alcIsExtensionPresent(Dev(device_), "ALC_SOFT_HRTF")) {
      attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
  } else {
    // With no device at all OpenAL answers null; its error codes say nothing useful then.
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
      error = "no sound device could be opened";
      return false;
    }
  }
  // The attribute list is key and value pairs ended by a zero; for the default output it is the
  // zero alone.
  attributes.push_back(0);
  context_ = alcCreateContext(Dev(device_), attributes.data());
  if (!context_) {
    error = "OpenAL could not create a context on the sound device";
    return false;
  }
  MakeCurrent();
  efx_ = alcIsExtensionPresent(Dev(device_), "ALC_EXT_EFX");
  if (efx_) {
    api_->genFilters = AlProc<LPALGENFILTERS>("alGenFilters");
    api_->deleteFilters = AlProc<LPALDELETEFILTERS>("alDeleteFilters");
    api_->filteri = AlProc<LPALFILTERI>("alFilteri");
    api_->filterf = AlProc<LPALFILTERF>("alFilterf");
    // One missing function turns filtering off as a whole, and ApplyMixer then sets only the
    // pitch.
    efx_ = api_->genFilters && api_->deleteFilters && api_->filteri && api_->filterf;
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  voices_.resize(kVoices);
  for (Voice& v : voices_) {
    alGenSources(1, &v.source);
    if (efx_) {
      api_->genFilters(1, &v.filter);
      api_->filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    }
  }
  // OpenAL holds an error until it is read, so this one test covers the whole loop above.
  if (alGetError() != AL_NO_ERROR) {
    error = "OpenAL could not make the voices";
    return false;
  }
  mixerSerial_ = mixer().Serial();
  return true;
}

// Also runs after a failed Init, hence the tests for a missing context or device. The order
// matters: a buffer cannot be deleted while a source holds it, the context must not be current
// when it is destroyed, and the device closes last.
OpenAlAudio::~OpenAlAudio() {
  if (context_) {
    MakeCurrent();
    for (Voice& v : voices_) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
      if (v.filter) api_->deleteFilters(1, &v.filter);
    }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
}

void OpenAlAudio::MakeCurrent() const {
  if (alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

// Converts a clip once and finds it again by pointer, not by content. The entry holds the
// shared_ptr, so the clip's address cannot be reused by another clip while the buffer lives.
unsigned OpenAlAudio::BufferFor(const std::shared_ptr<const SoundClip>& clip) {
  for (const auto& [c, buffer] : buffers_) {
    if (c == clip) return buffer;
  }
  std::vector<int16_t> pcm(clip->samples.size());
  std::transform(clip->samples.begin(), clip->samples.end(), pcm.begin(), ToPcm);
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
               clip->sampleRate);
  buffers_.emplace_back(clip, buffer);
  return buffer;
}

void OpenAlAudio::PlayOneShot(uint64_t source, std::shared_ptr<const SoundClip> clip,
                              const VoiceSettings& settings) {
  if (!clip || clip->samples.empty()) return;
  MakeCurrent();
  // Takes a free voice, or else cuts off the one that started longest ago: with all voices busy
  // and starts of 7, 5 and 9, the voice with 5 goes.
  auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.owner == 0; });
  Voice& v = free != voices_.end()
                 ? *free
                 : *std::min_element(voices_.begin(), voices_.end(),
                                     [](const Voice& a, const Voice& b) { return a.start < b.start; });
  // A playing source refuses a new buffer, so it is stopped first.
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
  v.owner = source;
  v.start = ++starts_;
  v.group = settings.group;
  v.pitch = settings.pitch;
  alSourcef(v.source, AL_GAIN, settings.volume);
  // Both branches set the relative flag and rolloff anew, since a reused voice still has those of
  // its last one-shot. With minDistance 1 and rolloff 1, a sound 4 units away has gain 1 / (1 + 3)
  // = 0.25; past maxDistance it gets no quieter.
  if (settings.spatial) {
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(v.source, AL_REFERENCE_DISTANCE, settings.minDistance);
    alSourcef(v.source, AL_MAX_DISTANCE, settings.maxDistance);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 1);
    Place(v, settings.position);
  } else {
    // At the listener, unattenuated: heard in both channels alike.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
  }
  ApplyMixer(v);
  alSourcePlay(v.source);
}

void OpenAlAudio::Place(Voice& v, Vec3 p) { alSource3f(v.source, AL_POSITION, p.x, p.y, -p.z); }

// The result tells the caller whether to keep following: AudioSource stops calling once it is
// false. Voices in 2D count but are not placed, as a position would shift them away from the
// listener.
bool OpenAlAudio::MoveSource(uint64_t source, Vec3 position) {
  bool any = false;
  MakeCurrent();
  for (Voice& v : voices_) {
    if (v.owner != source) continue;
    ALint relative = AL_FALSE;
    alGetSourcei(v.source, AL_SOURCE_RELATIVE, &relative);
    if (!relative) Place(v, position);
    any = true;
  }
  return any;
}

void OpenAlAudio::ReleaseSource(uint64_t source) {
  MakeCurrent();
  for (Voice& v : voices_) {
    if (v.owner != source) continue;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.owner = 0;
  }
}

void OpenAlAudio::ApplyMixer(Voice& v) {
  // Multiplies from the voice's own pitch each time, so repeated mixer changes do not compound:
  // 1.5 under a mixer pitch of 0.5 is 0.75.
  alSourcef(v.source, AL_PITCH, v.pitch * mixer().EffectivePitch(v.group));
  if (!efx_) return;
  api_->filterf(v.filter, AL_LOWPASS_GAIN, 1);
  api_->filterf(v.filter, AL_LOWPASS_GAINHF, mixer().EffectiveGainHF(v.group));
  // A source takes a copy of the filter's values when it is set: set it again after every change.
  alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
}

void OpenAlAudio::FreeEnded() {
  for (Voice& v : voices_) {
    if (v.owner == 0) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
      alSourcei(v.source, AL_BUFFER, 0);
      v.owner = 0;
    }
  }
}

// The listener and mixer come before rendering so that this frame's samples use them, and
// FreeEnded comes last to catch voices that ended in those samples. Without a main camera the
// listener stays where it was.
void OpenAlAudio::EndFrame(World& world) {
  MakeCurrent();
  if (Camera* camera = Camera::Main(world)) {
    const Transform& t = camera->transform();
    const Vec3 p = t.Position();
    const Vec3 f = t.Forward();
    const Vec3 u = t.Up();
    const ALfloat orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    alListenerfv(AL_ORIENTATION, orientation);
  }
  if (mixer().Serial() != mixerSerial_) {
    mixerSerial_ = mixer().Serial();
    for (Voice& v : voices_) {
      if (v.owner != 0) ApplyMixer(v);
    }
  }
  if (loopback_) {
    // Sound runs on real time: a frame renders its real delta's worth, the fractions carried over.
    pendingFrames_ += world.time().RealDelta() * kLoopbackRate;
    // A delta of 0.0101 s at 48 kHz is 484.8 frames: 484 are rendered and 0.8 is carried, so the
    // next such frame has 485.6 and renders 485.
    const double whole = std::floor(pendingFrames_);
    pendingFrames_ -= whole;
    // The cap keeps the conversion to int in range after an extremely long frame; what lies beyond
    // it is dropped, not carried over.
    Render(static_cast<int>(std::min(whole, static_cast<double>(INT_MAX / 2))));
  }
  FreeEnded();
}

void OpenAlAudio::Render(int frames) {
  if (!loopback_ || frames <= 0) return;
  MakeCurrent();
  // Two samples per frame, left and right interleaved. The scratch buffer is overwritten by the
  // next call, so a sink that needs the samples later must copy them.
  scratch_.resize(static_cast<std::size_t>(frames) * 2);
  api_->render(Dev(device_), scratch_.data(), frames);
  if (sink_) {
    sink_(scratch_);
  } else {
    rendered_.insert(rendered_.end(), scratch_.begin(), scratch_.end());
  }
}

std::vector<uint64_t> OpenAlAudio::VoiceSources() const {
  std::vector<uint64_t> out;
  out.reserve(voices_.size());
  for (const Voice& v : voices_) out.push_back(v.owner);
  return out;
}

}  // namespace engine
