#include "platform/linux/AtSpiAccessibilityBackend.h"

#include "platform/linux/AtSpiBusProbe.h"
#include "platform/linux/GLibHandles.h"
#include "platform/linux/SecurePrompts.h"
#include "platform/linux/X11ActivationWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace velmora {

namespace {

// Which events came from which process, never what they said.
Q_LOGGING_CATEGORY(lcAccessibility, "velmora.accessibility", QtWarningMsg)

// Every call into another application gives up after this long.
constexpr int callTimeoutMs = 250;
constexpr int startupTimeoutMs = 1000;
// Listening stops this long after the last observer went, so an app switch
// (stop observing one app, observe the next) does not re-register.
constexpr int stopListeningDelayMs = 3000;
// While observers wait for the accessibility bus, it is looked for again
// this often (as often as the capture loop asks for the trust).
constexpr int busRetryMs = 30000;
// Focus is remembered for at most this many processes.
constexpr size_t maxRememberedApps = 64;

const char focusEvent[] = "object:state-changed:focused";
const char activateEvent[] = "window:activate";

using AccessibleRef = std::unique_ptr<AtspiAccessible, GObjectUnref>;

AccessibleRef ref(AtspiAccessible *accessible) {
    return AccessibleRef(accessible ? static_cast<AtspiAccessible *>(g_object_ref(accessible)) : nullptr);
}

// Takes ownership of a libatspi string; nullopt when the call failed.
std::optional<QString> takeString(gchar *text, GError *error) {
    if (error) {
        g_error_free(error);
        g_free(text);
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

bool hasState(AtspiAccessible *accessible, AtspiStateType state) {
    AtspiStateSet *set = atspi_accessible_get_state_set(accessible);
    if (!set)
        return false;
    const bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

struct AXRole {
    QString role;
    QString subrole;
};

// AT-SPI's roles under the names the rest of the program uses.
AXRole axRole(AtspiRole role, const std::function<bool()> &isMultiLine) {
    auto r = [](const char *name, const char *sub = "") {
        return AXRole{QString::fromLatin1(name), QString::fromLatin1(sub)};
    };
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT: return r("AXSecureTextField");
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_AUTOCOMPLETE: return r("AXTextField");
    case ATSPI_ROLE_TEXT: return isMultiLine() ? r("AXTextArea") : r("AXTextField");
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL: return r("AXTextArea");
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU: return r("AXButton");
    case ATSPI_ROLE_TOGGLE_BUTTON: return r("AXCheckBox", "AXToggle");
    case ATSPI_ROLE_CHECK_BOX: return r("AXCheckBox");
    case ATSPI_ROLE_RADIO_BUTTON: return r("AXRadioButton");
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM: return r("AXMenuItem");
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU: return r("AXMenu");
    case ATSPI_ROLE_MENU_BAR: return r("AXMenuBar");
    case ATSPI_ROLE_COMBO_BOX: return r("AXComboBox");
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX: return r("AXList");
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TABLE_ROW: return r("AXRow");
    case ATSPI_ROLE_TREE_ITEM: return r("AXRow", "AXOutlineRow");
    case ATSPI_ROLE_TREE: return r("AXOutline");
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE: return r("AXTable");
    case ATSPI_ROLE_TABLE_CELL: return r("AXCell");
    case ATSPI_ROLE_PAGE_TAB: return r("AXRadioButton", "AXTabButton");
    case ATSPI_ROLE_PAGE_TAB_LIST: return r("AXTabGroup");
    case ATSPI_ROLE_SLIDER: return r("AXSlider");
    case ATSPI_ROLE_SPIN_BUTTON: return r("AXIncrementor");
    case ATSPI_ROLE_SCROLL_BAR: return r("AXScrollBar");
    case ATSPI_ROLE_SCROLL_PANE: return r("AXScrollArea");
    case ATSPI_ROLE_SPLIT_PANE: return r("AXSplitGroup");
    case ATSPI_ROLE_PROGRESS_BAR:
    case ATSPI_ROLE_LEVEL_BAR: return r("AXProgressIndicator");
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_PARAGRAPH: return r("AXStaticText");
    case ATSPI_ROLE_HEADING: return r("AXHeading");
    case ATSPI_ROLE_LINK: return r("AXLink");
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON: return r("AXImage");
    case ATSPI_ROLE_TOOL_BAR: return r("AXToolbar");
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME: return r("AXWebArea");
    case ATSPI_ROLE_FRAME: return r("AXWindow", "AXStandardWindow");
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER: return r("AXWindow", "AXDialog");
    case ATSPI_ROLE_WINDOW: return r("AXWindow");
    case ATSPI_ROLE_APPLICATION: return r("AXApplication");
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_FORM: return r("AXGroup");
    default: break;
    }
    // Anything else: AT-SPI's own name in the same style ("tool tip" → "AXToolTip").
    gchar *raw = atspi_role_get_name(role);
    const QString name = QString::fromUtf8(raw ? raw : "unknown");
    g_free(raw);
    QString camel = QStringLiteral("AX");
    for (const QString &word : name.split(QRegularExpression(QStringLiteral("[ _-]+")), Qt::SkipEmptyParts))
        camel += word.left(1).toUpper() + word.mid(1);
    return AXRole{camel, QString()};
}

void onAtspiEvent(AtspiEvent *event, void *data);

} // namespace

struct AtSpiAccessibilityBackend::State : std::enable_shared_from_this<State> {
    struct Entry {
        qint64 pid = 0;
        QPointer<QObject> context;
        AccessibilityCallback callback;
        bool focus = false;
        bool activation = false;
    };

    qint64 ownPid = QCoreApplication::applicationPid();
    bool initialized = false;
    bool listening = false;
    AtspiEventListener *listener = nullptr;
    AtSpiBusProbe *busProbe = nullptr;
    // libatspi's connection to the accessibility bus, watched for its end.
    DBusConnection *bus = nullptr;
    // Counts the buses taken up: an element of an earlier one is not asked.
    quint64 busGeneration = 0;
    QTimer stopTimer;
    QTimer pumpTimer;
    QTimer busRetryTimer;
    // The GLib source that lets go of a bus that has gone; 0 when none waits.
    guint busLostSource = 0;
    QHash<QByteArray, qint64> pidByBus;
    std::map<qint64, AccessibleRef> lastFocused;
    AccessibleRef passwordFocus;
    std::vector<std::shared_ptr<Entry>> entries;

    State() {
        stopTimer.setSingleShot(true);
        stopTimer.setInterval(stopListeningDelayMs);
        QObject::connect(&stopTimer, &QTimer::timeout, [this] {
            if (entries.empty())
                stopListening();
        });
        busRetryTimer.setInterval(busRetryMs);
        QObject::connect(&busRetryTimer, &QTimer::timeout, [this] {
            if (initialized || entries.empty())
                busRetryTimer.stop();
            else
                busProbe->probe();
        });
        pumpTimer.setInterval(50);
        QObject::connect(&pumpTimer, &QTimer::timeout, [] {
            for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
            }
        });
    }
    ~State() {
        stopListening();
        unwatchBus();
        if (busLostSource)
            g_source_remove(busLostSource);
        if (listener)
            g_object_unref(listener);
    }

    // Called by libdbus for every message of libatspi's connection, after
    // libatspi's own filter.
    static DBusHandlerResult onBusMessage(DBusConnection *, DBusMessage *message, void *data) {
        if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected"))
            static_cast<State *>(data)->loseBusLater();
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // Never from inside the connection's dispatch, and only after the work
    // libatspi has queued from its last messages (at idle priority, on the
    // same context) has run.
    void loseBusLater() {
        if (busLostSource)
            return;
        busLostSource = g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer data) -> gboolean {
                if (const auto state = static_cast<std::weak_ptr<State> *>(data)->lock()) {
                    state->busLostSource = 0;
                    state->loseBus();
                }
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<State>(weak_from_this()),
            [](gpointer data) { delete static_cast<std::weak_ptr<State> *>(data); });
    }

    void watchBus() {
        // The connection libatspi has just made.
        DBusConnection *connection = atspi_get_a11y_bus();
        if (!connection || !dbus_connection_get_is_connected(connection)) {
            loseBusLater();
            return;
        }
        bus = dbus_connection_ref(connection);
        dbus_connection_add_filter(bus, &State::onBusMessage, this, nullptr);
    }

    void unwatchBus() {
        if (!bus)
            return;
        dbus_connection_remove_filter(bus, &State::onBusMessage, this);
        dbus_connection_unref(bus);
        bus = nullptr;
    }

    // The bus libatspi is connected to has gone (a session restarts its
    // launcher): libatspi would stay on the closed connection for good, so
    // it is stopped, and started afresh on the bus found answering next.
    // Observers wait for it meanwhile, as at a start without the bus.
    void loseBus() {
        if (!initialized)
            return;
        busProbe->markGone();
        // Its calls fail at once on a closed connection; every object of
        // that bus is let go of while libatspi still runs.
        stopListening();
        unwatchBus();
        pumpTimer.stop();
        atspi_exit();
        initialized = false;
        if (!entries.empty()) {
            busProbe->probe();
            busRetryTimer.start();
        }
    }

    bool ensureInitialized() {
        if (initialized)
            return true;
        // Without a session bus libatspi has nothing to connect to.
        if (!QDBusConnection::sessionBus().isConnected())
            return false;
        // libatspi ends the process on any later call once it has failed to
        // connect, so it is started only on a bus that was just seen to
        // answer.
        if (!busProbe->isReachable()) {
            busProbe->probe();
            if (!busRetryTimer.isActive())
                busRetryTimer.start();
            return false;
        }
        const int result = atspi_init();
        if (result != 0 && result != 1) {
            // Gone again since: leave libatspi as it was before, so that a
            // later start is a real one, not a call on a bus it has not got.
            atspi_exit();
            busProbe->markUnreachable(QStringLiteral("libatspi could not connect to it"));
            busRetryTimer.start();
            return false;
        }
        busRetryTimer.stop();
        atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
        if (!qtRunsGlibMainContext())
            pumpTimer.start();
        initialized = true;
        ++busGeneration;
        watchBus();
        return true;
    }

    bool startListening() {
        stopTimer.stop();
        if (listening)
            return true;
        if (!listener)
            listener = atspi_event_listener_new(&onAtspiEvent, this, nullptr);
        bool any = false;
        for (const char *type : {activateEvent, focusEvent}) {
            GError *error = nullptr;
            any |= bool(atspi_event_listener_register(listener, type, &error));
            if (error)
                g_error_free(error);
        }
        listening = any;
        qCDebug(lcAccessibility) << "listening:" << listening;
        return listening;
    }

    void stopListening() {
        if (listening) {
            for (const char *type : {activateEvent, focusEvent}) {
                GError *error = nullptr;
                atspi_event_listener_deregister(listener, type, &error);
                if (error)
                    g_error_free(error);
            }
            listening = false;
            qCDebug(lcAccessibility) << "stopped listening";
        }
        lastFocused.clear();
        passwordFocus.reset();
        pidByBus.clear();
    }

    // Whether an element made while `generation` was the latest bus may be
    // asked: libatspi runs on that bus still.
    bool isCurrentBus(quint64 generation) const { return initialized && generation == busGeneration; }

    // The bus answers (again): observers made while it did not start
    // hearing their application now.
    void takeUpBus() {
        if (!entries.empty() && ensureInitialized())
            startListening();
    }

    void remove(const std::shared_ptr<Entry> &entry) {
        std::erase(entries, entry);
        if (entries.empty())
            stopTimer.start();
    }

    // Asks the bus, never the application; kept per connection.
    qint64 pidOf(AtspiAccessible *accessible) {
        AtspiApplication *app = accessible->parent.app;
        if (!app || !app->bus_name)
            return 0;
        const QByteArray bus(app->bus_name);
        if (const auto it = pidByBus.constFind(bus); it != pidByBus.constEnd())
            return *it;
        GError *error = nullptr;
        const guint pid = atspi_accessible_get_process_id(accessible, &error);
        const qint64 result = error ? 0 : qint64(pid);
        if (error)
            g_error_free(error);
        if (pidByBus.size() > 256)
            pidByBus.clear();
        pidByBus.insert(bus, result);
        return result;
    }

    void onEvent(const AtspiEvent &event) {
        if (!event.source || !event.type)
            return;
        const qint64 pid = pidOf(event.source);
        qCDebug(lcAccessibility) << event.type << event.detail1 << "from" << pid;
        if (pid <= 0 || pid == ownPid)
            return; // never ask our own objects anything from the main thread
        if (std::strcmp(event.type, focusEvent) == 0) {
            if (event.detail1 == 0) {
                if (passwordFocus.get() == event.source)
                    passwordFocus.reset();
                return;
            }
            if (lastFocused.size() >= maxRememberedApps && !lastFocused.contains(pid))
                lastFocused.clear();
            lastFocused[pid] = ref(event.source);
            GError *error = nullptr;
            const AtspiRole role = atspi_accessible_get_role(event.source, &error);
            if (error)
                g_error_free(error);
            passwordFocus = role == ATSPI_ROLE_PASSWORD_TEXT ? ref(event.source) : nullptr;
            deliver(pid, AccessibilityNotification::focusedElementChanged, event.source, false);
        } else if (std::strcmp(event.type, activateEvent) == 0) {
            deliver(pid, AccessibilityNotification::applicationActivated, event.source, true);
        }
    }

    void deliver(qint64 pid, AccessibilityNotification notification, AtspiAccessible *source, bool isWindow);
    AccessibilityElementRef focusedElementOf(qint64 pid);
};

namespace {

void onAtspiEvent(AtspiEvent *event, void *data) {
    // The listener gets its own copy of the event, which it frees.
    static_cast<AtSpiAccessibilityBackend::State *>(data)->onEvent(*event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// An element of another application, read on demand.
class AtSpiElement final : public AccessibilityElement {
public:
    AtSpiElement(AtspiAccessible *accessible, qint64 pid, bool isWindow,
                 const std::shared_ptr<AtSpiAccessibilityBackend::State> &state)
        : m_accessible(ref(accessible)), m_pid(pid), m_isWindow(isWindow), m_state(state),
          m_generation(state->busGeneration) {}

    std::optional<QString> stringAttribute(AccessibilityAttribute attribute) const override {
        // An element of a bus that has gone answers nothing: libatspi has
        // been stopped since, or runs on another bus.
        const auto state = m_state.lock();
        if (!state || !state->isCurrentBus(m_generation))
            return std::nullopt;
        switch (attribute) {
        case AccessibilityAttribute::role:
            if (const auto names = roleNames())
                return names->role;
            return std::nullopt;
        case AccessibilityAttribute::subrole:
            if (const auto names = roleNames())
                return names->subrole;
            return std::nullopt;
        default: break;
        }
        // The words of a password field, or of an element whose role cannot
        // be told, are not asked for.
        const std::optional<AtspiRole> r = role();
        if (!r || *r == ATSPI_ROLE_PASSWORD_TEXT)
            return std::nullopt;
        GError *error = nullptr;
        switch (attribute) {
        case AccessibilityAttribute::title:
            return takeString(atspi_accessible_get_name(m_accessible.get(), &error), error);
        case AccessibilityAttribute::description:
            return takeString(atspi_accessible_get_description(m_accessible.get(), &error), error);
        case AccessibilityAttribute::placeholder: {
            GHashTable *attributes = atspi_accessible_get_attributes(m_accessible.get(), &error);
            if (error) {
                g_error_free(error);
                if (attributes)
                    g_hash_table_unref(attributes);
                return std::nullopt;
            }
            if (!attributes)
                return std::nullopt;
            std::optional<QString> placeholder;
            if (const auto *text = static_cast<const gchar *>(g_hash_table_lookup(attributes, "placeholder-text")))
                placeholder = QString::fromUtf8(text);
            g_hash_table_unref(attributes);
            return placeholder;
        }
        default: return std::nullopt;
        }
    }

    AccessibilityElementRef focusedElement() const override {
        if (!m_isWindow)
            return nullptr;
        const auto state = m_state.lock();
        return state ? state->focusedElementOf(m_pid) : nullptr;
    }

private:
    std::optional<AtspiRole> role() const {
        if (!m_role) {
            GError *error = nullptr;
            const AtspiRole r = atspi_accessible_get_role(m_accessible.get(), &error);
            if (error) {
                g_error_free(error);
                return std::nullopt;
            }
            m_role = r;
        }
        return m_role;
    }
    std::optional<AXRole> roleNames() const {
        const std::optional<AtspiRole> r = role();
        if (!r || *r == ATSPI_ROLE_INVALID)
            return std::nullopt;
        return axRole(*r, [this] { return hasState(m_accessible.get(), ATSPI_STATE_MULTI_LINE); });
    }

    AccessibleRef m_accessible;
    qint64 m_pid;
    bool m_isWindow;
    std::weak_ptr<AtSpiAccessibilityBackend::State> m_state;
    quint64 m_generation;
    mutable std::optional<AtspiRole> m_role;
};

// Stands for an application: knows only which of its elements has the focus.
class AtSpiApplicationElement final : public AccessibilityElement {
public:
    AtSpiApplicationElement(qint64 pid, std::weak_ptr<AtSpiAccessibilityBackend::State> state)
        : m_pid(pid), m_state(std::move(state)) {}
    std::optional<QString> stringAttribute(AccessibilityAttribute) const override { return std::nullopt; }
    AccessibilityElementRef focusedElement() const override {
        const auto state = m_state.lock();
        return state ? state->focusedElementOf(m_pid) : nullptr;
    }

private:
    qint64 m_pid;
    std::weak_ptr<AtSpiAccessibilityBackend::State> m_state;
};

class AtSpiObserver final : public AccessibilityObserver {
public:
    AtSpiObserver(std::weak_ptr<AtSpiAccessibilityBackend::State> state,
                  std::shared_ptr<AtSpiAccessibilityBackend::State::Entry> entry)
        : m_state(std::move(state)), m_entry(std::move(entry)) {}
    ~AtSpiObserver() override {
        if (const auto state = m_state.lock())
            state->remove(m_entry);
    }
    bool addNotification(AccessibilityNotification notification) override {
        switch (notification) {
        case AccessibilityNotification::focusedElementChanged: m_entry->focus = true; return true;
        case AccessibilityNotification::applicationActivated: m_entry->activation = true; return true;
        case AccessibilityNotification::menuItemSelected: return false; // AT-SPI has no such event
        }
        return false;
    }

private:
    std::weak_ptr<AtSpiAccessibilityBackend::State> m_state;
    std::shared_ptr<AtSpiAccessibilityBackend::State::Entry> m_entry;
};

} // namespace

void AtSpiAccessibilityBackend::State::deliver(qint64 pid, AccessibilityNotification notification,
                                               AtspiAccessible *source, bool isWindow) {
    AccessibilityElementRef element;
    const auto current = entries; // a callback may stop observing
    for (const auto &entry : current) {
        const bool wanted = notification == AccessibilityNotification::focusedElementChanged ? entry->focus
                                                                                             : entry->activation;
        if (entry->pid != pid || !wanted || !entry->context)
            continue;
        if (!element)
            element = std::make_shared<AtSpiElement>(source, pid, isWindow, shared_from_this());
        entry->callback(notification, element);
    }
}

AccessibilityElementRef AtSpiAccessibilityBackend::State::focusedElementOf(qint64 pid) {
    const auto it = lastFocused.find(pid);
    if (it == lastFocused.end() || !hasState(it->second.get(), ATSPI_STATE_FOCUSED))
        return nullptr;
    return std::make_shared<AtSpiElement>(it->second.get(), pid, false, shared_from_this());
}

AtSpiAccessibilityBackend::AtSpiAccessibilityBackend(const Workspace &workspace, const X11Display &display,
                                                     QObject *parent)
    : AccessibilityBackend(parent), m_workspace(workspace), m_state(std::make_shared<State>()),
      m_activations(new X11ActivationWatcher(workspace, this)), m_busProbe(new AtSpiBusProbe(display, this)) {
    connect(m_activations, &X11ActivationWatcher::activated, this, &AccessibilityBackend::applicationActivated);
    m_state->busProbe = m_busProbe;
    connect(m_busProbe, &AtSpiBusProbe::becameReachable, this, [state = std::weak_ptr<State>(m_state)] {
        if (const auto s = state.lock())
            s->takeUpBus();
    });
}

AtSpiAccessibilityBackend::~AtSpiAccessibilityBackend() = default;

std::unique_ptr<AccessibilityObserver> AtSpiAccessibilityBackend::createObserver(qint64 pid, QObject *context,
                                                                                 AccessibilityCallback callback) {
    if (pid <= 0 || pid == m_state->ownPid)
        return nullptr;
    // While the accessibility bus cannot be reached the observer waits for
    // it, and hears its application once the bus is taken up.
    const bool busTakenUp = m_state->ensureInitialized();
    if (busTakenUp && !m_state->startListening())
        return nullptr;
    auto entry = std::make_shared<State::Entry>();
    entry->pid = pid;
    entry->context = context;
    entry->callback = std::move(callback);
    m_state->entries.push_back(entry);
    return std::make_unique<AtSpiObserver>(m_state, entry);
}

AccessibilityElementRef AtSpiAccessibilityBackend::applicationElement(qint64 pid) {
    if (pid <= 0 || pid == m_state->ownPid || !m_state->listening)
        return nullptr;
    return std::make_shared<AtSpiApplicationElement>(pid, m_state);
}

bool AtSpiAccessibilityBackend::isListening() const { return m_state->listening; }

bool AtSpiAccessibilityBackend::isSecureEventInputEnabled() const {
    if (m_state->passwordFocus) {
        if (hasState(m_state->passwordFocus.get(), ATSPI_STATE_FOCUSED))
            return true;
        m_state->passwordFocus.reset();
    }
    const std::optional<FrontApplication> front = m_workspace.frontmostApplication();
    return front && isSecurePromptProcess(front->pid);
}

} // namespace velmora
