#pragma once
// The requests of the three distributor services. Each first applies the
// answer cache of its record (an identical question asked again sends
// nothing), then sends with a client of its own set up by SetHTTPProxy and
// keeps the answer in the record. Only a good answer (status 200 that could
// be read) is kept as the cached success; an error answer is shown, not kept.
#include <QString>

class TZConnection;

// Farnell product search for WebFarnell().OrderNr: true when an answer
// arrived (whatever its status) or the cache applies.
bool WebAbfrageFarnell();

// Mouser search for WebMouser().OrderNr over HTTPS; true when a usable XML
// answer was read or the cache applies. Without TLS the SOAP form goes over
// plain HTTP, which would show the partner key to the network: it is sent
// only to a host on this machine, else refused with kMouserSoapRefused in
// ErrorText.
bool WebAbfrageMouser();
// The HTTPS request body for an order number, written by an XML writer.
QString MouserRequestBody(const QString& orderNr);
// The SOAP request body: lines ended by a carriage return alone; every value
// escaped, so none changes the request around it.
QString MouserSoapBody(const QString& orderNr, const QString& key, const QString& land, const QString& waehrung,
                       const QString& sprache);
extern const QString kMouserSoapRefused;

// Digi-Key access token (client-credentials grant), cached in param row 42
// in protected form until 10 s before it expires. True when WebDigikey().Token
// is valid now.
bool AbfrageDigikeyOAuth(TZConnection* db = nullptr);
// Drops the stored token (row 42 and record), so the next call fetches one.
void ForgetDigikeyToken(TZConnection* db = nullptr);
// Product details for WebDigikey().OrderNr; true when the service answered
// or the cache applies.
bool WebAbfrageDigikey();
// Token and product request together: a 401 answer (token refused) renews
// the token once and asks once more, never more often.
bool DigikeyProductQuery(TZConnection* db = nullptr);

// A Mouser "Price" text as a number: "1,23 €" and "€ 0,456" give 1.23 and 0.456.
double MouserPriceValue(const QString& text);
