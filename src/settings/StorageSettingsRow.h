#pragma once

#include "core/StorageUsage.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedLayout;

namespace velmora {

class AppModel;
class ElidedLabel;
class StorageCapacityBar;

// The "Storage" row of the General pane: how much Velmora keeps, how much of
// the volume is free, and the capacity bar. It measures off the main thread
// when it comes on screen, when the settings open, when the retention changes
// and when stills or tape events are deleted; the previous figures stay while
// a measurement runs, and only the latest measurement's result is ever shown
// (an overtaken one, or one that ends after the row left the screen, is
// dropped).
class StorageSettingsRow : public QWidget {
    Q_OBJECT
public:
    explicit StorageSettingsRow(AppModel &model, QWidget *parent = nullptr);
    ~StorageSettingsRow() override;

    const std::optional<StorageUsage> &storage() const { return m_storage; }
    void remeasureStorage();
    ElidedLabel *figures() const { return m_figures; }
    StorageCapacityBar *bar() const { return m_bar; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cancelMeasurement();
    void showUsage(const StorageUsage &usage);

    QPointer<AppModel> m_model;
    std::optional<StorageUsage> m_storage;
    // The running measurement's flag; set when it is overtaken or cancelled.
    std::shared_ptr<std::atomic_bool> m_measureCancelled;
    QStackedLayout *m_states = nullptr;
    QProgressBar *m_spinner = nullptr;
    ElidedLabel *m_figures = nullptr;
    StorageCapacityBar *m_bar = nullptr;
};

} // namespace velmora
