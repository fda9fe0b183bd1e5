#pragma once
// Program-wide changes that several pages follow. The address book raises
// AddressesChanged after an address or contact was opened, saved or deleted;
// every page with address combos connects where it builds them, refills its
// lists and keeps the record's selection. Pages never reach into each other
// for this.
#include <QObject>

class TAppEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // contactsOnly: only contacts changed, the address lists stay.
    void AddressesChanged(bool contactsOnly);
    // The address list was closed: the address combos drop their items.
    void AddressesClosed();
    // The read-only switch was turned: the pages recompute their record buttons now.
    void ReadOnlyModeChanged(bool readOnly);
    // Stock was booked or moved: the part page reads its variant, stock and supplier lists again.
    void StockChanged();
    // Names of parts, variants or boxes changed: the cached display texts go.
    void PartTextsChanged();
    // Single devices were added or changed: the single-device list reads again.
    void SingleDevicesChanged();
    // The parts tab's part list stands on another record or none (0).
    void CurrentPartChanged(qint64 partId);
    // The variant list stands on another record or none (0), or was read again or saved.
    void CurrentVariantChanged(qint64 partId, qint64 variantId);
};

TAppEvents& AppEvents();
