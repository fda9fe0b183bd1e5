/*
 * Keeps one offer per feature name and, when asked, runs them in turn, each appending its forms to
 * one shared list.
 */
#include "db/LangFormRegistry.h"

#include <utility>

namespace {

struct TLangFormFeature {
    QString feature;
    TLangFormOffer offer;
};

std::vector<TLangFormFeature>& LangFormFeatures()
{
    static std::vector<TLangFormFeature> features;
    return features;
}

}  // namespace

void RegisterLangSaveForms(const QString& feature, TLangFormOffer offer)
{
    for (TLangFormFeature& f : LangFormFeatures())
        if (f.feature == feature) {
            // Replaced in place, so the feature keeps its position in the order.
            f.offer = std::move(offer);
            return;
        }
    LangFormFeatures().push_back({feature, std::move(offer)});
}

std::vector<TLangSaveForm> RegisteredLangSaveForms(QWidget* main)
{
    std::vector<TLangSaveForm> forms;
    // A copy: an offer may register again while it runs.
    const std::vector<TLangFormFeature> features = LangFormFeatures();
    // An empty offer is skipped, since calling an empty std::function throws.
    for (const TLangFormFeature& f : features)
        if (f.offer) f.offer(main, forms);
    return forms;
}
