// Named forms: layouts of a window's children, read from form files or
// registered by code, that place each child by anchor letters.
#include "engine/frame/frlocal.h"

#include "base/rtl/exe/file.h"
#include "base/services/profile.h"

#include "base/rtl/err.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

constexpr uint32_t SPEC_BY_CODE = 0x80000000;

struct FormRecord {
    uint32_t hash;
    uint16_t defWidth, defHeight;
    uint16_t firstSpec, specCount;
};

struct ControlSpec {
    uint32_t key;
    uint32_t formHash;
    uint32_t flags;
    int16_t x, y;
    uint16_t width, height;
    uint16_t minWidth, minHeight;
};

// A frame that asked for a form no file or code has given yet: the form is
// applied to it when a form file that holds it is loaded.
struct PendingForm {
    FrameId frame;
    uint32_t hash;
};

struct Forms {
    TArray<FormRecord> m_forms; // sorted by hash
    TArray<ControlSpec> s_ctlSpecs;
    TArray<PendingForm> m_pending; // at most FRAME_FORMS_PENDING_MAX
};


Forms & State () {
    static Forms s_forms;
    return s_forms;
}

// The frame's pending form, or null.
PendingForm * FindPending (FrameId frameId) {
    for (PendingForm & p : State().m_pending)
        if (p.frame == frameId)
            return &p;
    return nullptr;
}

void DropPending (FrameId frameId) {
    TArray<PendingForm> & pending = State().m_pending;
    for (unsigned i = 0; i < pending.Count(); ++i)
        if (pending[i].frame == frameId) {
            pending.ArrayRemoveRange(i, 1);
            return;
        }
}

FormRecord * FindForm (uint32_t hash, unsigned * insertAt) {
    TArray<FormRecord> & forms = State().m_forms;
    unsigned lo = 0, hi = forms.Count();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (forms[mid].hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (insertAt)
        *insertAt = lo;
    return lo < forms.Count() && forms[lo].hash == hash ? &forms[lo] : nullptr;
}

FormRecord * InsertForm (uint32_t hash, uint16_t width, uint16_t height) {
    unsigned at;
    FindForm(hash, &at);
    TArray<FormRecord> & forms = State().m_forms;
    forms.ArrayAdd({});
    for (unsigned i = forms.Count() - 1; i > at; --i)
        forms[i] = forms[i - 1];
    forms[at] = { hash, width, height, (uint16_t)State().s_ctlSpecs.Count(), 0 };
    return &forms[at];
}

const ControlSpec * SpecOf (Frame * frame, const FormRecord ** form) {
    if (frame->formSpec < 0)
        return nullptr;
    Forms & state = State();
    ASSERT((unsigned)frame->formSpec < state.s_ctlSpecs.Count());
    const ControlSpec * spec = &state.s_ctlSpecs[(unsigned)frame->formSpec];
    const FormRecord * dlgSpec = FindForm(spec->formHash, nullptr);
    ASSERT(dlgSpec);
    *form = dlgSpec;
    return spec;
}

uint32_t FlagsFromLetters (const wchar_t letters[]) {
    uint32_t flags = 0;
    for (const wchar_t * c = letters; c && *c; ++c) {
        switch (*c) {
            case L'B':
            case L'b':
                flags |= FRAME_FORM_B;
                break;
            case L'L':
            case L'l':
                flags |= FRAME_FORM_L;
                break;
            case L'R':
            case L'r':
                flags |= FRAME_FORM_R;
                break;
            case L'T':
            case L't':
                flags |= FRAME_FORM_T;
                break;
            case L'S':
            case L's':
                flags |= FRAME_FORM_S;
                break;
            default:
                break;
        }
    }
    return flags;
}

void RootWhole (int32_t * pw, int32_t * ph) {
    float w, h;
    IFrameGetRootSize(&w, &h);
    *pw = (int32_t)MathRound(w);
    *ph = (int32_t)MathRound(h);
}

void LoadSection (HProfile profile, const wchar_t section[]) {
    uint32_t h = StrHashI(section);
    if (FindForm(h, nullptr)) {
        LogMsg(2, L"Frame: Form '%s' hashes to same value as an existing form.", section);
        return;
    }
    uint16_t defWidth = (uint16_t)ProfileGetUnsigned(profile, section, L"DefSize", 0, 0);
    uint16_t defHeight = (uint16_t)ProfileGetUnsigned(profile, section, L"DefSize", 0, 1);
    InsertForm(h, defWidth, defHeight);
    Forms & state = State();
    unsigned first = state.s_ctlSpecs.Count();
    HProfKeyEnum keys = ProfileEnumKeys(profile, section);
    while (const wchar_t * key = ProfileEnumNextKey(keys)) {
        if (!StrCmpI(key, L"DefSize"))
            continue;
        uint32_t k = StrHashI(key);
        bool taken = false;
        for (unsigned i = first; i < state.s_ctlSpecs.Count(); ++i)
            taken |= state.s_ctlSpecs[i].key == k;
        if (taken) {
            LogMsg(2, L"Frame: Control key '%s' in form '%s' hashes to the same value as another key in the same section.", key, section);
            continue;
        }
        ControlSpec spec = { k, h, FlagsFromLetters(ProfileGetString(profile, section, key, L"", 4)), (int16_t)ProfileGetInt(profile, section, key, 0, 0), (int16_t)ProfileGetInt(profile, section, key, 0, 1), (uint16_t)ProfileGetUnsigned(profile, section, key, 0, 2), (uint16_t)ProfileGetUnsigned(profile, section, key, 0, 3), (uint16_t)ProfileGetUnsigned(profile, section, key, 0, 5), (uint16_t)ProfileGetUnsigned(profile, section, key, 0, 6) };
        if (!(spec.flags & FRAME_FORM_S)) {
            if ((spec.flags & (FRAME_FORM_L | FRAME_FORM_R)) != FRAME_FORM_L && !defWidth)
                LogMsg(2, L"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", key, section);
            if ((spec.flags & (FRAME_FORM_B | FRAME_FORM_T)) != FRAME_FORM_T && !defHeight)
                LogMsg(2, L"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", key, section);
        }
        state.s_ctlSpecs.ArrayAdd(spec);
    }
    HandleClose(keys);
    FindForm(h, nullptr)->specCount = (uint16_t)(state.s_ctlSpecs.Count() - first);
}

} // namespace

MathVec2 IFrameFormSize (Frame * frame) {
    if (frame->formHash == 0xFFFFFFFF)
        return { 0, 0 };
    const FormRecord * form = FindForm(frame->formHash, nullptr);
    if (!form)
        return { 0, 0 };
    return { (float)form->defWidth, (float)form->defHeight };
}

FrameDims IFrameFormMinSize (Frame * frame) {
    const FormRecord * form;
    const ControlSpec * spec = SpecOf(frame, &form);
    if (!spec)
        return { 0, 0 };
    return { spec->minWidth, spec->minHeight };
}

FrameDims IFrameFormControlSize (Frame * frame, int32_t pw, int32_t ph) {
    const FormRecord * form;
    const ControlSpec * spec = SpecOf(frame, &form);
    if (!spec)
        return { 0, 0 };
    if (spec->flags & FRAME_FORM_S)
        RootWhole(&pw, &ph);
    int32_t width = spec->width;
    if (width && (spec->flags & FRAME_FORM_L) && (spec->flags & FRAME_FORM_R)) {
        width += pw - form->defWidth;
        if (width <= 0)
            width = 1;
    }
    int32_t height = spec->height;
    if (height && (spec->flags & FRAME_FORM_B) && (spec->flags & FRAME_FORM_T)) {
        height += ph - form->defHeight;
        if (height <= 0)
            height = 1;
    }
    return { (uint32_t)width, (uint32_t)height };
}

static int32_t Half (int32_t value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

bool IFrameFormControlPos (Frame * frame, int32_t ox, int32_t oy, int32_t pw, int32_t ph, int32_t w, int32_t h, int32_t * x, int32_t * y) {
    const FormRecord * form;
    const ControlSpec * spec = SpecOf(frame, &form);
    if (!spec)
        return false;
    if (spec->flags & FRAME_FORM_S)
        RootWhole(&pw, &ph);
    if (spec->flags & FRAME_FORM_L)
        *x = spec->x;
    else if (spec->flags & FRAME_FORM_R)
        *x = spec->x + spec->width + pw - form->defWidth - w;
    else
        *x = Half(spec->width) + Half(pw) + spec->x - Half(form->defWidth) - Half(w);
    if (spec->flags & FRAME_FORM_T)
        *y = spec->y;
    else if (spec->flags & FRAME_FORM_B)
        *y = spec->y + spec->height + ph - form->defHeight - h;
    else
        *y = Half(spec->height) + Half(ph) + spec->y - Half(form->defHeight) - Half(h);
    if (spec->flags & FRAME_FORM_S) {
        *x -= ox;
        *y -= oy;
    }
    return true;
}

namespace {

// Applies the form of the hash to the frame's children; a form not known
// yet waits for the frame until a form file gives it.
void ApplyForm (FrameId frameId, uint32_t hash) {
    Frame * frame = frameId ? IFrameLookup(frameId) : IFrameGetRoot();
    const FormRecord * form = FindForm(hash, nullptr);
    if (!form) {
        if (PendingForm * p = FindPending(frameId))
            p->hash = hash;
        else if (State().m_pending.Count() < FRAME_FORMS_PENDING_MAX)
            State().m_pending.ArrayAdd({ frameId, hash });
        else
            LogMsg(2, "Frame: form %08x for frame %u not known; %u frames already wait for forms", hash, frameId, FRAME_FORMS_PENDING_MAX);
        return;
    }
    DropPending(frameId);
    frame->formHash = form->hash;
    Forms & state = State();
    bool bound = false;
    for (unsigned i = form->firstSpec; i < (unsigned)form->firstSpec + form->specCount; ++i) {
        const ControlSpec & spec = state.s_ctlSpecs[i];
        Frame * child = nullptr;
        if (spec.flags & SPEC_BY_CODE) {
            FrameId id = FrameGetChild(frame->msg.m_id, (int32_t)spec.key);
            child = id ? CMsg::Lookup(id) : nullptr;
        } else
            child = IFrameFindByName(frame, spec.key);
        if (!child)
            continue;
        // A form applied again (some frames apply theirs on every layout)
        // changes nothing.
        bound |= child->formSpec != (int32_t)i;
        child->formSpec = (int32_t)i;
        IFrameLayoutQueue(child);
    }
    // The frame's procedures lay out again when a child changed hands:
    // what they placed before the form came is the form's now.
    if (bound && frame->msg.m_id)
        FrameInvalidateLayout(frame->msg.m_id);
}

} // namespace

bool FrameLoadForms (const wchar_t filename[], bool * again) {
    ASSERT(filename);
    if (again)
        *again = false;
    const FileId fileId = ExtractArchiveFileId(filename, nullptr);
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, filename)) {
        if (fileId)
            LogMsg(2, "Frame: Failed to load form file %#08x", fileId);
        else
            LogMsg(2, L"Frame: Failed to load form file %s", filename);
        HandleClose(profile);
        // A file the archive holds but that reads as no form file goes.
        if (fileId && ArchiveHasFile(nullptr, fileId, 0)) {
            const bool fetching = FileRefuse(fileId, "not a form file");
            if (again)
                *again = fetching;
        }
        return false;
    }
    unsigned forms = 0;
    HProfSectionEnum sections = ProfileEnumSections(profile);
    while (const wchar_t * section = ProfileEnumNextSection(sections)) {
        // Keys before the first section name no form.
        if (!section[0])
            continue;
        LoadSection(profile, section);
        ++forms;
    }
    HandleClose(sections);
    HandleClose(profile);
    if (!forms) {
        if (fileId)
            LogMsg(2, "Frame: form file %#08x holds no form", fileId);
        else
            LogMsg(2, L"Frame: form file %s holds no form", filename);
        if (fileId) {
            const bool fetching = FileRefuse(fileId, "no form in it");
            if (again)
                *again = fetching;
        }
        return false;
    }
    // Frames that asked for a form this file gives get it now.
    TArray<PendingForm> pending;
    pending.ArrayAssign(State().m_pending.Ptr(), State().m_pending.Count());
    for (const PendingForm & p : pending) {
        const PendingForm * waiting = FindPending(p.frame);
        if (waiting && FindForm(waiting->hash, nullptr) && (!p.frame || CMsg::Validate(p.frame)))
            ApplyForm(p.frame, waiting->hash);
    }
    return true;
}

void FrameRegisterForm (FrameId frameId, const wchar_t formName[], const FrameDims & size, unsigned formControlCount, const FrameFormControl formControls[]) {
    ASSERT(formName);
    ASSERT(formControlCount);
    ASSERT(formControls);
    uint32_t h = StrHashI(formName);
    if (!FindForm(h, nullptr)) {
        FormRecord * form = InsertForm(h, (uint16_t)size.x, (uint16_t)size.y);
        form->specCount = (uint16_t)formControlCount;
        for (unsigned i = 0; i < formControlCount; ++i) {
            const FrameFormControl & c = formControls[i];
            State().s_ctlSpecs.ArrayAdd({ c.childId, h, c.flags | SPEC_BY_CODE, (int16_t)c.x, (int16_t)c.y, (uint16_t)c.width, (uint16_t)c.height, (uint16_t)c.minWidth, (uint16_t)c.minHeight });
        }
    }
    FrameApplyForm(frameId, formName);
}

void FrameApplyForm (FrameId frameId, const wchar_t formName[]) {
    ASSERT(formName);
    ApplyForm(frameId, StrHashI(formName));
}

bool FrameHasFormControl (FrameId frameId) {
    return IFrameLookup(frameId)->formSpec >= 0;
}

void IFrameFormFrameDestroyed (FrameId frameId) {
    DropPending(frameId);
}

void IFrameFormsResetForTest () {
    State().m_forms.ArrayTruncate(0);
    State().s_ctlSpecs.ArrayTruncate(0);
    State().m_pending.ArrayTruncate(0);
}
