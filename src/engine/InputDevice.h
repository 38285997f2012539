// Game input as a small record refreshed once per frame: the keyboard and the pointer.
#pragma once
#include <cstdint>

class KeySource;

class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual void Poll() = 0;
    // Clears x, y, both pressed values, both directions and both steps; held values stay.
    void ResetInput();

    uint8_t absolute = 0;
    int32_t button1Held = 0, button1Pressed = 0;
    int32_t button2Held = 0, button2Pressed = 0;
    int32_t verticalDirection = 0, horizontalDirection = 0;
    int32_t verticalStep = 0, horizontalStep = 0;
    uint16_t x = 0, y = 0;
};

// Arrow keys, SPACE (button 1) and RETURN (button 2), read from the asynchronous key state.
class KeyboardInput : public InputDevice {
public:
    explicit KeyboardInput(KeySource* keys);
    void Poll() override;
    void Reset();  // ResetInput, empty key order, last states 0
    void setKeySource(KeySource* keys) { keys_ = keys; }

private:
    KeySource* keys_;
    int32_t keyOrder_[4] = {};
    int32_t keyPlace_[4] = {4, 4, 4, 4};  // right, down, left, up
    int32_t lastState_[4] = {};           // right, down, left, up
};

// Mouse buttons and position, written by the main window as it receives pointer events.
class PointerInput : public InputDevice {
public:
    PointerInput() { absolute = 1; }
    void Poll() override;
    void Reset();  // ResetInput and both remembered held values 0

private:
    int32_t lastHeld1_ = 0, lastHeld2_ = 0;
};
