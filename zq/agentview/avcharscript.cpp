// What cinematic scripts play on a character: scripted sequences,
// deformer sequences layered on its model and lip sync with a sound.
#include "zq/agentview/avcharview.h"

#include "zq/agentview/avtrigger.h"
#include "zq/agentview/avutil.h"

#include "engine/model/mdlapi.h"
#include "engine/sound/snd.h"

#include "base/rtl/handle.h"

#include <algorithm>
#include <cmath>
#include <limits>

using IAgentView::CCharData;

namespace {

// The model's play flags: once, held at the end, and a layer left running
// as it is when its weight changes.
constexpr uint32_t SEQ_ONCE = 0x4;
constexpr uint32_t SEQ_HOLD = 0x8;
constexpr uint32_t SEQ_KEEP_RUNNING = 0x10;

} // namespace

// Refuses when something weightier than a script is playing or when the model lacks the sequence.
// The infinite length keeps the animation from ending by its own time.
bool CCharData::PlayScripted(uint32_t sequence, unsigned variant, bool looping) {
    if (PlayingPriority() > CHAR_SCRIPTED_PRIORITY)
        return false;
    const int index = m_model ? SeqPick(m_model, sequence, variant) : -1;
    if (index < 0)
        return false;
    PlayAnimation(looping ? CHAR_ANIM_SCRIPTED_LOOP : CHAR_ANIM_SCRIPTED, sequence, index, std::numeric_limits<float>::infinity());
    return true;
}

void CCharData::EndScripted() {
    // Only a looping sequence is ended here; any other animation is left to run.
    if (m_animation != CHAR_ANIM_SCRIPTED_LOOP)
        return;
    // The dead bit is added by hand because m_status may lag behind IsDead, which also sees the
    // flag and the display data.
    PlayAnimation(CharAnimIdle(IsDead() ? m_status | CHAR_STATUS_DEAD : m_status, TestCharFlags(CHAR_FLAG_ALERT), false), 0, -1, 0);
}

// Layers a sequence at full weight, one entry for each sequence. Starting it again replaces its
// flags without taking another place, so that works even when the list is full.
bool CCharData::DeformerStart(uint32_t sequence, bool once) {
    // Without once, the sequence also plays a single time but then holds its end until
    // DeformerStop.
    const uint32_t flags = once ? SEQ_ONCE : SEQ_ONCE | SEQ_HOLD;
    auto found = std::find_if(m_deformers.begin(), m_deformers.end(), [sequence] (const CharDeformer & d) { return d.sequence == sequence; });
    if (found == m_deformers.end()) {
        if (m_deformers.size() >= CHAR_DEFORMERS_MAX) {
            AvLog(2, "Character %u: deformer 0x%x refused, %u are layered", GetAgent(), sequence, CHAR_DEFORMERS_MAX);
            return false;
        }
        m_deformers.push_back({ sequence, flags });
    } else {
        found->flags = flags;
    }
    // With no model the entry is still recorded and true returned.
    if (m_model)
        ModelLayerSequence(m_model, sequence, 1, flags);
    return true;
}

void CCharData::DeformerWeight(uint32_t sequence, float weight) {
    auto found = std::find_if(m_deformers.begin(), m_deformers.end(), [sequence] (const CharDeformer & d) { return d.sequence == sequence; });
    if (found == m_deformers.end()) {
        AvLog(2, "Character %u: deformer 0x%x is not layered", GetAgent(), sequence);
        return;
    }
    // The finite test comes first because std::clamp would let a NaN through. A weight of 1.5
    // becomes 1 and a NaN 0.
    if (m_model)
        ModelLayerSequence(m_model, sequence, std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f, found->flags | SEQ_KEEP_RUNNING);
}

void CCharData::DeformerStop(uint32_t sequence) {
    auto found = std::find_if(m_deformers.begin(), m_deformers.end(), [sequence] (const CharDeformer & d) { return d.sequence == sequence; });
    if (found == m_deformers.end()) {
        AvLog(2, "Character %u: deformer 0x%x is not layered", GetAgent(), sequence);
        return;
    }
    m_deformers.erase(found);
    if (m_model)
        ModelUnlayerSequence(m_model, sequence);
}

// Keeps one sound per character: while it plays, a new request is dropped, not queued.
void CCharData::PlaySound(const wchar_t file[], uint32_t flags) {
    if (m_sound) {
        if (SndIsPlaying(m_sound))
            return;
        SndDetach(m_sound);
        m_sound = nullptr;
    }
    // The handle is needed to tell later whether the sound still plays and to drive the lips, so
    // the flag that would withhold it is cleared.
    uint32_t play = flags & ~SND_FLAG_NO_HANDLE;
    if (m_player)
        play |= SND_FLAG_PRIORITY;
    const MathVec3 & at = GetPosition();
    m_sound = SndPlay3d(file, play, { at.x, at.y, at.z }, 0);
    if (m_sound && (flags & AV_SOUND_LIP_SYNC))
        LipSyncStart(m_sound);
}

void CCharData::LipSyncStart(HSound sound) {
    // Ends the earlier lip sync even when the new sound is null, so a null sound acts as a stop.
    LipSyncStop();
    if (!sound)
        return;
    // A handle of its own lets the lip sync outlast m_sound, which PlaySound may give up.
    m_lipSyncSound = HandleDuplicateAs(sound);
    if (m_model)
        ModelLayerSequence(m_model, CHAR_SEQ_LIP_SYNC, 1, 0);
}

// Stops the sound as well as the mouth: ending the lip sync cuts off speech that is still playing.
void CCharData::LipSyncStop() {
    if (!m_lipSyncSound)
        return;
    if (SndIsPlaying(m_lipSyncSound))
        SndStop(m_lipSyncSound, 0);
    HandleClose(m_lipSyncSound);
    m_lipSyncSound = nullptr;
    if (m_model)
        ModelUnlayerSequence(m_model, CHAR_SEQ_LIP_SYNC);
}

// Runs once per Update: the sound's present level becomes the weight of the mouth's layer, and a
// finished sound ends the lip sync.
void CCharData::UpdateLipSync() {
    if (!m_lipSyncSound)
        return;
    if (!SndIsPlaying(m_lipSyncSound)) {
        LipSyncStop();
        return;
    }
    const float level = SndGetLevel(m_lipSyncSound);
    // The layer must keep running from frame to frame; only its weight follows the level.
    if (m_model)
        ModelLayerSequence(m_model, CHAR_SEQ_LIP_SYNC, std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f, SEQ_KEEP_RUNNING);
}
