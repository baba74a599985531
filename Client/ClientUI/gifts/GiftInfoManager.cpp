/*
 * Reads gift catalogue files into TGiftInfoManager entries, each owning its gift, its trimmed
 * measure word and an index into the catalogue's image list, and looks gifts up by decimal id. The
 * two global catalogues are created empty, filled by LoadGiftCatalogues and freed by
 * DestroyGiftCatalogues. DestroyGiftCatalogues nulls them, so the catalogue-wide queries at the
 * end can test for absence; those queries ask the gift catalogue first and the world-gift
 * catalogue second.
 */
#include "gifts/GiftInfoManager.h"

#include <QFileInfo>
#include <QImage>
#include <cstdio>

#include "common/GbkText.h"
#include "foundation/AppPaths.h"

TGiftInfoManager* GiftCatalogue = nullptr;
TGiftInfoManager* WorldGiftCatalogue = nullptr;

// Converted once, on the first call. The reference stays valid for the whole run, which GetUnit
// and GiftUnitOfCatalogues rely on when they hand it out.
const std::string& DefaultGiftUnit() {
    static const std::string unit = Utf8ToGbk("个");
    return unit;
}

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t b = 0, e = text.size();
    // The unsigned cast keeps GBK bytes (0x80 and above) from counting as blanks, as they would as
    // negative signed chars. Every byte up to space, control bytes included, is trimmed.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

// Gift bitmaps are opaque; magenta never occurs in them.
const QColor kGiftMaskColour(255, 0, 255);

// Only '/' is searched: "a/b/gift.xml" gives "a/b/", and a bare "gift.xml" gives an empty folder,
// so its pictures are looked up by bare name.
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void TGiftInfoManager::LoadFromXml(const std::string& path) {
    const std::string folder = FolderOf(path);
    for (TGiftFileEntry& entry : ReadGiftCatalogueFile(path)) {
        TItem item;
        item.Text = std::move(entry.IdText);
        item.Gift = std::make_unique<TGiftInfo>(std::move(entry.Info));
        item.Unit = Trimmed(item.Gift->UnitWord);
        if (item.Unit.empty())
            item.Unit = DefaultGiftUnit();
        char name[32];
        // Width 3 pads with spaces, not zeros: id 7 gives "  7.bmp" and id 1234 gives "1234.bmp".
        std::snprintf(name, sizeof name, "%3d.bmp", item.Gift->Id);
        const QString file = QString::fromStdString(folder + name);
        if (QFileInfo::exists(file)) {
            // An unreadable picture leaves the gift without one.
            QImage picture(file, "BMP");
            if (!picture.isNull())
                item.Picture = Images.Add(picture, kGiftMaskColour);
        }
        Items.push_back(std::move(item));
    }
}

// The id is matched as text, so an entry written "007" is not found by 7. Among duplicate ids the
// first one wins.
const TGiftInfoManager::TItem* TGiftInfoManager::FindItem(std::int32_t id) const {
    const std::string text = std::to_string(id);
    for (const TItem& item : Items)
        if (item.Text == text)
            return &item;
    return nullptr;
}

const TGiftInfo* TGiftInfoManager::Find(std::int32_t id) const {
    const TItem* item = FindItem(id);
    return item ? item->Gift.get() : nullptr;
}

// Ties count as top: two gifts sharing the highest price are each top value.
bool TGiftInfoManager::IsTopValue(std::int32_t id) const {
    const TGiftInfo* gift = Find(id);
    if (!gift)
        return false;
    for (const TItem& item : Items)
        if (item.Gift->Price > gift->Price)
            return false;
    return true;
}

std::int16_t TGiftInfoManager::GetDefaultGift() const {
    if (DefaultGiftId != 0)
        return DefaultGiftId;
    for (const TItem& item : Items)
        if (item.Gift->Simple)
            return item.Gift->Id;
    return 0;
}

const std::string& TGiftInfoManager::GetUnit(std::int32_t id) const {
    const TItem* item = FindItem(id);
    return item ? item->Unit : DefaultGiftUnit();
}

void CreateGiftCatalogues() {
    if (!GiftCatalogue)
        GiftCatalogue = new TGiftInfoManager();
    if (!WorldGiftCatalogue)
        WorldGiftCatalogue = new TGiftInfoManager();
}

void DestroyGiftCatalogues() {
    delete GiftCatalogue;
    GiftCatalogue = nullptr;
    delete WorldGiftCatalogue;
    WorldGiftCatalogue = nullptr;
}

void LoadGiftCatalogues() {
    // Creating first lets loading run before the data module has created the catalogues. Each call
    // appends, since LoadFromXml never clears.
    CreateGiftCatalogues();
    const std::string gifts = AppPath("GiftItem/gift.xml");
    const std::string world = AppPath("GiftItem/WorldGift.xml");
    if (QFileInfo::exists(QString::fromStdString(gifts)))
        GiftCatalogue->LoadFromXml(gifts);
    if (QFileInfo::exists(QString::fromStdString(world)))
        WorldGiftCatalogue->LoadFromXml(world);
}

bool IsTopGiftOfCatalogues(std::int32_t id) {
    return (GiftCatalogue && GiftCatalogue->IsTopValue(id)) ||
           (WorldGiftCatalogue && WorldGiftCatalogue->IsTopValue(id));
}

// The returned pointer lives as long as the catalogue or the static default. A gift whose own word
// equals the default word also falls through to the world-gift catalogue.
const char* GiftUnitOfCatalogues(std::int32_t id) {
    if (GiftCatalogue) {
        const std::string& unit = GiftCatalogue->GetUnit(id);
        if (unit != DefaultGiftUnit() || !WorldGiftCatalogue)
            return unit.c_str();
    }
    if (WorldGiftCatalogue)
        return WorldGiftCatalogue->GetUnit(id).c_str();
    return DefaultGiftUnit().c_str();
}
