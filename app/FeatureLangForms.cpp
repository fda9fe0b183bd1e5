/*
 * Fans one call out to the ten features that own translatable forms, so the caller needs no list
 * of them. A feature that gains such forms needs both its include and its call here; nothing
 * collects them automatically.
 */
#include "app/FeatureLangForms.h"

#include "contacts/ContactsLangForms.h"
#include "devices/DevicesLangForms.h"
#include "documents/DocumentsLangForms.h"
#include "extras/ExtrasLangForms.h"
#include "online/OnlineLangForms.h"
#include "orders/OrdersLangForms.h"
#include "parts/PartsLangForms.h"
#include "print/PrintLangForms.h"
#include "projects/ProjectsLangForms.h"
#include "stock/StockLangForms.h"

void RegisterFeatureLangForms()
{
    RegisterOrdersLangForms();
    RegisterDocumentsLangForms();
    RegisterProjectsLangForms();
    RegisterPrintLangForms();
    RegisterContactsLangForms();
    RegisterStockLangForms();
    RegisterPartsLangForms();
    RegisterExtrasLangForms();
    RegisterOnlineLangForms();
    RegisterDevicesLangForms();
}
