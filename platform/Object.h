#pragma once
// Root of the classes that need their run-time class name (logs, type checks
// by name). Nothing else of the old framework's object model is kept.

class CObject {
public:
    virtual ~CObject() = default;
    virtual const char* GetRuntimeClassName() const { return "CObject"; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define VL_DECLARE_RUNTIME_CLASS(name) \
    const char* GetRuntimeClassName() const override { return #name; }
