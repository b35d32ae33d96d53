#include "platform/linux/XTestInputBackend.h"

#include "platform/linux/XTestKeySymbols.h"

#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr unsigned int kWheelUpButton = 4;
constexpr unsigned int kWheelDownButton = 5;

struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPointer = std::unique_ptr<Display, DisplayCloser>;

DisplayPointer openDisplay(const QByteArray& name)
{
    return DisplayPointer(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()));
}

bool hasXTest(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == True;
}

// X coordinates are 16-bit; a position that is not a number moves nothing.
std::optional<int> toXCoordinate(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return int(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

unsigned int xButton(PointerButton button)
{
    switch (button) {
    case PointerButton::Left:
        return 1;
    case PointerButton::Center:
        return 2;
    case PointerButton::Right:
        return 3;
    }
    return 1;
}

enum class ButtonAction
{
    Motion,
    Press,
    Release,
};

ButtonAction buttonAction(PointerEventType type)
{
    switch (type) {
    case PointerEventType::LeftDown:
    case PointerEventType::RightDown:
    case PointerEventType::OtherDown:
        return ButtonAction::Press;
    case PointerEventType::LeftUp:
    case PointerEventType::RightUp:
    case PointerEventType::OtherUp:
        return ButtonAction::Release;
    case PointerEventType::Moved:
    case PointerEventType::LeftDragged:
    case PointerEventType::RightDragged:
    case PointerEventType::OtherDragged:
        break;
    }
    return ButtonAction::Motion;
}

} // namespace

struct XTestInputBackend::Connection
{
    DisplayPointer display;
    int lowestKeyCode = 0;
    int highestKeyCode = 0;
    // Key codes without any keysym, found once, used in turn for characters.
    std::vector<KeyCode> spareKeyCodes;
    std::vector<KeySym> spareKeySyms; // what each spare key code is mapped to now
    std::size_t nextSpare = 0;

    bool isValidKeyCode(int keyCode) const { return keyCode >= lowestKeyCode && keyCode <= highestKeyCode; }

    void findSpareKeyCodes()
    {
        int symsPerCode = 0;
        const int count = highestKeyCode - lowestKeyCode + 1;
        KeySym* map = XGetKeyboardMapping(display.get(), KeyCode(lowestKeyCode), count, &symsPerCode);
        if (!map) {
            return;
        }
        for (int index = 0; index < count; ++index) {
            const KeySym* syms = map + index * symsPerCode;
            if (std::all_of(syms, syms + symsPerCode, [](KeySym sym) { return sym == NoSymbol; })) {
                spareKeyCodes.push_back(KeyCode(lowestKeyCode + index));
            }
        }
        XFree(map);
        spareKeySyms.assign(spareKeyCodes.size(), NoSymbol);
    }

    // A spare key code that types the keysym: one already mapped to it, else the next in turn.
    // Taking them in turn leaves every mapping in place for a while, so that a client that
    // reads the new keyboard map late still sees this character on this key.
    std::optional<KeyCode> keyCodeTyping(KeySym keysym)
    {
        for (std::size_t index = 0; index < spareKeyCodes.size(); ++index) {
            if (spareKeySyms[index] == keysym) {
                return spareKeyCodes[index];
            }
        }
        if (spareKeyCodes.empty()) {
            return std::nullopt;
        }
        const std::size_t index = nextSpare;
        nextSpare = (nextSpare + 1) % spareKeyCodes.size();
        KeySym syms[2] = {keysym, keysym}; // the same character with or without Shift
        XChangeKeyboardMapping(display.get(), spareKeyCodes[index], 2, syms, 1);
        spareKeySyms[index] = keysym;
        return spareKeyCodes[index];
    }

    void releaseSpareKeyCodes()
    {
        for (std::size_t index = 0; index < spareKeyCodes.size(); ++index) {
            if (spareKeySyms[index] != NoSymbol) {
                KeySym syms[2] = {NoSymbol, NoSymbol};
                XChangeKeyboardMapping(display.get(), spareKeyCodes[index], 2, syms, 1);
            }
        }
        XSync(display.get(), False);
    }
};

XTestInputBackend::XTestInputBackend(const QByteArray& name) : displayName(name) {}

XTestInputBackend::~XTestInputBackend()
{
    if (openedConnection) {
        openedConnection->releaseSpareKeyCodes();
    }
}

XTestInputBackend::Connection* XTestInputBackend::connection()
{
    if (openedConnection || openFailed) {
        return openedConnection.get();
    }
    DisplayPointer display = openDisplay(displayName);
    if (!display || !hasXTest(display.get())) {
        openFailed = true;
        return nullptr;
    }
    auto opened = std::make_unique<Connection>();
    XDisplayKeycodes(display.get(), &opened->lowestKeyCode, &opened->highestKeyCode);
    opened->display = std::move(display);
    opened->findSpareKeyCodes();
    openedConnection = std::move(opened);
    return openedConnection.get();
}

QPointF XTestInputBackend::pointerPosition()
{
    Connection* opened = connection();
    if (!opened) {
        return QPointF();
    }
    Display* display = opened->display.get();
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask)) {
        return QPointF(); // the pointer is on another screen of the display
    }
    return QPointF(rootX, rootY);
}

void XTestInputBackend::postPointerEvent(const PointerEvent& event)
{
    Connection* opened = connection();
    const std::optional<int> x = toXCoordinate(event.position.x());
    const std::optional<int> y = toXCoordinate(event.position.y());
    if (!opened || !x || !y) {
        return;
    }
    Display* display = opened->display.get();
    XTestFakeMotionEvent(display, DefaultScreen(display), *x, *y, CurrentTime);
    const ButtonAction action = buttonAction(event.type);
    if (action != ButtonAction::Motion) {
        XTestFakeButtonEvent(display, xButton(event.button), action == ButtonAction::Press ? True : False,
                             CurrentTime);
    }
    XFlush(display);
}

void XTestInputBackend::postScrollEvent(const ScrollEvent& event)
{
    Connection* opened = connection();
    if (!opened || event.lines == 0) {
        return;
    }
    Display* display = opened->display.get();
    const unsigned int button = event.lines > 0 ? kWheelUpButton : kWheelDownButton;
    const int clicks = int(std::min<long long>(std::llabs(event.lines), kMaxWheelClicksPerEvent));
    for (int click = 0; click < clicks; ++click) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

void XTestInputBackend::postKeyEvent(const KeyEvent& event)
{
    Connection* opened = connection();
    if (!opened) {
        return;
    }
    Display* display = opened->display.get();

    int keyCode = 0;
    switch (event.kind) {
    case KeyKind::Special:
        keyCode = XKeysymToKeycode(display, XTestKeySymbols::keysymForSpecialKey(event.special));
        break;
    case KeyKind::LayoutKey:
        keyCode = event.keyCode;
        break;
    case KeyKind::Character: {
        const KeySym keysym = XTestKeySymbols::keysymForCharacter(event.character);
        if (keysym != NoSymbol) {
            keyCode = opened->keyCodeTyping(keysym).value_or(0);
        }
        break;
    }
    }
    // An unknown key (the letter table's 0xFFFF among them) would be an X protocol error.
    if (!opened->isValidKeyCode(keyCode)) {
        return;
    }

    std::vector<KeyCode> modifiers;
    const auto addModifier = [&](std::uint32_t flag, KeySym keysym) {
        const KeyCode modifier = XKeysymToKeycode(display, keysym);
        if ((event.modifiers & flag) && modifier != 0) {
            modifiers.push_back(modifier);
        }
    };
    addModifier(ShiftModifier, XK_Shift_L);
    addModifier(AlternateModifier, XK_Control_L);
    addModifier(CommandModifier, XK_Alt_L);

    for (KeyCode modifier : modifiers) {
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, unsigned(keyCode), event.direction == KeyDirection::Down ? True : False,
                      CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        XTestFakeKeyEvent(display, *modifier, False, CurrentTime);
    }
    XFlush(display);
}

std::vector<KeyboardLayoutKey> XTestInputBackend::keyboardLayout()
{
    std::vector<KeyboardLayoutKey> keys;
    const DisplayPointer display = openDisplay(displayName);
    if (!display) {
        return keys;
    }
    int lowest = 0;
    int highest = 0;
    XDisplayKeycodes(display.get(), &lowest, &highest);
    XkbStateRec state{};
    const unsigned int group = XkbGetState(display.get(), XkbUseCoreKbd, &state) == Success ? state.group : 0;
    for (int keyCode = lowest; keyCode <= highest; ++keyCode) {
        const KeySym keysym = XkbKeycodeToKeysym(display.get(), KeyCode(keyCode), group, 0);
        keys.push_back(KeyboardLayoutKey{std::uint16_t(keyCode), XTestKeySymbols::textForKeysym(keysym)});
    }
    return keys;
}

bool XTestInputBackend::canPostEvents(const QByteArray& name)
{
    const DisplayPointer display = openDisplay(name);
    return display && hasXTest(display.get());
}

std::unique_ptr<InputBackend> InputBackend::createForPlatform()
{
    return std::make_unique<XTestInputBackend>();
}

bool InputBackend::platformCanPostEvents()
{
    // Under Wayland an X display reaches only the X clients of the session, not the desktop.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return false;
    }
    return XTestInputBackend::canPostEvents();
}
