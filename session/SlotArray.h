#pragma once
// The application's array as session code looks them up: by number, nothing
// for a number outside the array. The application owns the sessions (at fixed
// addresses for the life of the array) and sets the array once.
class CRequestSocket;

class ISlotArray {
public:
    virtual ~ISlotArray() = default;
    virtual int SlotCount() const = 0;
    // The session of slot 0..SlotCount()-1, else null.
    virtual CRequestSocket* GetSlot(int slot) const = 0;
};

// Not owned; null until set.
void SetSlotArray(ISlotArray* array);
ISlotArray* GetSlotArray();
// The session of that slot, or null (also without an array).
CRequestSocket* GetSlot(int slot);
