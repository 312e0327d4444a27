#pragma once

#include "platform/AccessibilityBackend.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

namespace velmora {

// One scripted element. Every read, successful or not, is written to the
// backend's read log as "<name>.<attribute>" so a test can show what was
// never read.
class SimAccessibilityElement final : public AccessibilityElement {
public:
    SimAccessibilityElement(QString name, QStringList *reads) : name(std::move(name)), m_reads(reads) {}

    std::optional<QString> stringAttribute(AccessibilityAttribute attribute) const override {
        m_reads->append(name + QLatin1Char('.') + attributeName(attribute));
        switch (attribute) {
        case AccessibilityAttribute::role: return role;
        case AccessibilityAttribute::subrole: return subrole;
        case AccessibilityAttribute::title: return title;
        case AccessibilityAttribute::description: return description;
        case AccessibilityAttribute::placeholder: return placeholder;
        }
        return std::nullopt;
    }
    AccessibilityElementRef focusedElement() const override {
        m_reads->append(name + QStringLiteral(".AXFocusedUIElement"));
        return focused;
    }

    const QString name;
    std::optional<QString> role, subrole, title, description, placeholder;
    std::shared_ptr<SimAccessibilityElement> focused;

private:
    QStringList *m_reads;
};

// Applications, their elements and notifications as the test scripts them.
class SimAccessibilityBackend final : public AccessibilityBackend {
public:
    struct Fields {
        std::optional<QString> role, subrole, title, description, placeholder;
    };

    // A new element; applications are elements registered under a pid.
    std::shared_ptr<SimAccessibilityElement> element(const QString &name, const Fields &fields = {}) {
        auto e = std::make_shared<SimAccessibilityElement>(name, &reads);
        e->role = fields.role;
        e->subrole = fields.subrole;
        e->title = fields.title;
        e->description = fields.description;
        e->placeholder = fields.placeholder;
        return e;
    }
    std::shared_ptr<SimAccessibilityElement> addApplication(qint64 pid, const QString &name) {
        auto app = element(name, Fields{QStringLiteral("AXApplication"), {}, name, {}, {}});
        applications.insert(pid, app);
        return app;
    }

    std::unique_ptr<AccessibilityObserver> createObserver(qint64 pid, QObject *context,
                                                          AccessibilityCallback callback) override {
        ++observersCreated;
        if (refusedPids.contains(pid))
            return nullptr;
        auto entry = std::make_shared<Entry>();
        entry->pid = pid;
        entry->context = context;
        entry->callback = std::move(callback);
        m_entries.push_back(entry);
        return std::make_unique<Observer>(this, entry);
    }
    AccessibilityElementRef applicationElement(qint64 pid) override { return applications.value(pid); }
    bool isSecureEventInputEnabled() const override {
        ++secureChecks;
        return secureEventInput;
    }

    // Delivers a notification of `pid` to its observers that asked for it.
    void post(qint64 pid, AccessibilityNotification notification, const AccessibilityElementRef &element) {
        const auto entries = m_entries; // a callback may remove observers
        for (const auto &entry : entries)
            if (entry->pid == pid && entry->notifications.contains(int(notification)) && entry->context)
                entry->callback(notification, element);
    }
    // Another application comes to the front.
    void activate(const FrontApplication &app) { Q_EMIT applicationActivated(app); }

    // The pids observed now, oldest observer first.
    QList<qint64> observedPids() const {
        QList<qint64> pids;
        for (const auto &entry : m_entries)
            pids.append(entry->pid);
        return pids;
    }
    // The notifications the live observer of `pid` added, in order.
    QList<AccessibilityNotification> notificationsOf(qint64 pid) const {
        for (const auto &entry : m_entries)
            if (entry->pid == pid)
                return entry->order;
        return {};
    }

    QHash<qint64, std::shared_ptr<SimAccessibilityElement>> applications;
    QSet<qint64> refusedPids;  // observer creation fails for these
    QSet<int> unsupported;     // AccessibilityNotification values that cannot be added
    bool secureEventInput = false;
    QStringList reads;         // every attribute read, in order
    int observersCreated = 0;
    mutable int secureChecks = 0;

private:
    struct Entry {
        qint64 pid = 0;
        QPointer<QObject> context;
        AccessibilityCallback callback;
        QSet<int> notifications;
        QList<AccessibilityNotification> order;
    };
    class Observer final : public AccessibilityObserver {
    public:
        Observer(SimAccessibilityBackend *backend, std::shared_ptr<Entry> entry)
            : m_backend(backend), m_entry(std::move(entry)) {}
        ~Observer() override { std::erase(m_backend->m_entries, m_entry); }
        bool addNotification(AccessibilityNotification n) override {
            if (m_backend->unsupported.contains(int(n)))
                return false;
            m_entry->notifications.insert(int(n));
            m_entry->order.append(n);
            return true;
        }

    private:
        SimAccessibilityBackend *m_backend;
        std::shared_ptr<Entry> m_entry;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace velmora
