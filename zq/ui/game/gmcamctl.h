// The camera's controllers: one behaviour per camera mode, created and
// replaced by the camera object.
#pragma once

#include "zq/ui/game/gmcam.h"

class CCamController {
public:
    virtual ~CCamController() = default;
    // True when it placed the camera this frame.
    virtual bool Update (CamState & state, float dt, unsigned agent) = 0;
    virtual void OnBuffAdded (uint32_t) {}
    virtual void Detach (CamState &) {}
    virtual void OnMouseMove (CamState & state, uint32_t buttons, const MathVec2 & delta) { CamOnMouseMove(&state, buttons, delta); }
    virtual void OnWheel (CamState & state, float notches) { CamOnWheel(&state, notches); }
    virtual void OnBuffRemoved (uint32_t) {}
};

// Creates the controller of the mode (null for a mode that needs a
// followed agent or marker and has neither).
CCamController * CamCreateController (int32_t mode, CamState & state, unsigned followAgent, unsigned lookAtAgent, uint32_t marker);
// Whether a controller is of the kinds that replay the player's buffs.
bool CamControllerTakesBuffs (int32_t mode);

// What the controllers read of the camera object.
CCamController * CamGetController ();
bool CamIsCloseUp ();
void CamSetCloseUp (bool on);
float * CamCloseUpExit ();
float CamFovSetting ();
uint32_t CamFlyKeys ();
float CamFlySpeedFactor ();
// The view's yaw (eye to look-at), 0 while the points are unset.
float CamViewYaw (const CamState & state);
// The followed agent's facing from the agent view; the view's own
// direction for an agent without one.
MathVec2 CamAgentFacing (const CamState & state, unsigned agent);
bool CamFaceAgent (CamState * state, unsigned agent, unsigned other, float * responsiveness);
void GmCamPrintDebug ();

// The fly camera's key bits.
constexpr uint32_t CAM_FLY_W = 0x1;
constexpr uint32_t CAM_FLY_S = 0x2;
constexpr uint32_t CAM_FLY_A = 0x4;
constexpr uint32_t CAM_FLY_D = 0x8;
constexpr uint32_t CAM_FLY_UP = 0x10;
constexpr uint32_t CAM_FLY_DOWN = 0x20;
constexpr uint32_t CAM_FLY_ALT = 0x40;
constexpr uint32_t CAM_FLY_Q = 0x80;
constexpr uint32_t CAM_FLY_E = 0x100;
constexpr uint32_t CAM_FLY_2 = 0x200;
constexpr uint32_t CAM_FLY_Z = 0x400;
