/*
 * Supplies the reading's vocabulary as one constant table and says, for each meaning, how its
 * phrases are to be compared. A caller takes the rows from rows(), picks those of a term, splits
 * their phrases at "|", and asks foldingOf() for the folding that both the phrase and the text on
 * the page must go through. The two functions share no changing state, so they can be called in
 * any order. The table and the switch depend on each other: an accent-blind term needs one
 * spelling of a phrase, while a case-only term matches an unaccented spelling only if its row
 * lists it.
 */
#include "core/LexiconWords.h"

#include <array>

#include "core/Table.h"

// The words and phrases the reading recognises. A row is one meaning in one
// language; its phrases are separated by "|" and tried in order, rows in
// table order. Phrases are written as printed, in lower case; the lexicon folds
// them as their meaning compares (Lexicon.h). A phrase stands once in a
// language of a meaning; where languages share it, the row of one of them
// holds it, unless the meaning asks by language (the words that show a
// page's language).
//
// To add a language, add its rows beside the others of each meaning. To add a
// phrase, add it to the row of its meaning and language; where the order of a
// meaning's phrases decides between two hits, the comment above it says so.

namespace vx::Lexicon {
namespace {

using enum Term;
using enum Language;

// Turns a column role into the plain int that a row's value holds. That same slot carries a month
// number, the number of a debit and credit pair, or a sign such as -1 for "dr" and 1 for "cr", so
// a value means something only together with its term. The function must stay constexpr, because
// kRows is constexpr and calls it in its initialiser.
constexpr int role(ColumnRole value) {
    // The number follows the enumerator, so a reader of a headerKeyword row casts it back to
    // ColumnRole. It does not set the order in which roles are tried; the position of the rows
    // does. For example "value dt" stands in a date row, well before the amount row that holds
    // "value", and "transaction id" stands in a reference row before the description row that
    // holds "transaction". Moving rows can therefore change which role a heading gets, while the
    // cast stays the same.
    return static_cast<int>(value);
}

// A plain array: a deduced std::array of this many rows is more than some
// compilers will deduce.
constexpr Row kRows[] = {
    // A total line opens with one of these ("Totals", "Sub-total paid out",
    // "Tổng cộng 7.274,04", "Cộng phát sinh trong kỳ").
    Row{totalOpening, english, "total|sub-total|subtotal"},
    Row{totalOpening, vietnamese, "tổng|cộng phát"},
    // A corporation ("tổng công ty"), a payee, which without its tones reads
    // as "tổng cộng".
    Row{.term = totalOpening, .language = vietnamese, .phrases = "tổng công", .excludes = true},
    Row{totalWord, english, "total|totals|subtotal|subtotals"},
    Row{totalWord, german, "summe|zwischensumme|gesamtsumme"},

    Row{openingBalance, english,
        "opening balance|brought forward|previous balance|balance forward|beginning balance|bal "
        "fwd"},
    Row{openingBalance, german,
        "alter kontostand|vorheriger kontostand|übertrag von blatt|übertrag von seite"},
    Row{openingBalance, french, "solde précédent|ancien solde|solde d'ouverture|solde initial"},
    // Portuguese shares "saldo anterior" and "saldo inicial".
    Row{openingBalance, spanish, "saldo anterior|saldo inicial|saldo de apertura|suma anterior"},
    Row{openingBalance, portuguese, "saldo de abertura|saldo transportado"},
    Row{openingBalance, vietnamese, "số dư đầu kỳ"},
    Row{openingBalance, dutch, "beginsaldo"},
    Row{broughtForwardMark, english, "b/f|b/fwd"},
    Row{closingBalance, english, "closing balance|new balance"},
    Row{closingBalance, german, "neuer kontostand|neuer saldo|endsaldo|schlusssaldo"},
    Row{closingBalance, french, "nouveau solde|solde de fermeture|solde final|solde de clôture"},
    // Portuguese shares "saldo final".
    Row{closingBalance, spanish, "saldo final|nuevo saldo|saldo de cierre"},
    Row{closingBalance, portuguese, "novo saldo|saldo de encerramento"},
    Row{closingBalance, vietnamese, "số dư cuối kỳ"},
    Row{closingBalance, dutch, "eindsaldo"},
    Row{carriedForward, english, "carried forward"},
    Row{carriedForward, german, "übertrag auf blatt|übertrag auf seite"},
    Row{carriedForward, french, "solde à reporter|à reporter"},
    Row{carriedForward, spanish, "suma y sigue"},
    Row{carriedForward, portuguese, "saldo a transportar|a transportar"},
    Row{carriedForwardMark, english, "c/f"},
    Row{statementBalance, english, "statement balance"},
    Row{carryWord, english, "forward"},
    Row{carryWord, german, "übertrag"},

    // A German compound ("Anfangssaldo") ends in one of its balance words,
    // tried in this order.
    Row{balanceWord, english, "balance|bal"},
    Row{balanceWord, french, "solde"},
    Row{balanceWord, german, "saldo|kontostand|kontosaldo"},
    Row{balanceWord, vietnamese, "số dư"},
    Row{openingQualifier, english, "old|previous|prior|opening|beginning|starting|start|initial"},
    Row{openingQualifier, french, "ancien|ancienne|précédent|ouverture"},
    Row{openingQualifier, spanish, "inicial|anterior|apertura"},
    Row{openingQualifier, portuguese, "abertura"},
    Row{openingQualifier, german, "alt|alter|alten|vorheriger|anfangs"},
    Row{openingQualifier, vietnamese, "đầu"},
    Row{closingQualifier, english, "new|closing|ending|final|end"},
    Row{closingQualifier, french, "nouveau|nouvelle|clôture|fermeture"},
    Row{closingQualifier, spanish, "actual|cierre"},
    Row{closingQualifier, portuguese, "atual|encerramento"},
    Row{closingQualifier, german, "neu|neuer|neuen|schluss"},
    Row{closingQualifier, vietnamese, "cuối"},
    Row{balanceSide, english,
        "creditor|debitor|credit|debit|account|eur|euro|euros|gbp|usd|chf|brl|inr"},
    Row{balanceSide, french, "créditeur|débiteur|comptable|compte"},
    Row{balanceSide, spanish, "disponible|contable|cuenta|acreedor|deudor"},
    Row{balanceSide, portuguese, "disponível|contábil|conta|credor|devedor"},
    Row{balanceDateLink, english, "at|as|of|on|per"},
    Row{balanceDateLink, french, "au|le|à"},
    Row{balanceDateLink, german, "am|vom|zum"},
    Row{balanceDateLink, spanish, "al|en"},
    Row{balanceDateLink, portuguese, "em"},
    Row{balanceDateLink, vietnamese, "ngày|tại"},
    Row{balanceJoiningWord, french, "de|du|d|des"},
    Row{balanceJoiningWord, portuguese, "do|da"},
    Row{balanceJoiningWord, spanish, "del"},
    // Also joined to a German balance word, before it or after it
    // ("Tagessaldo", "Saldovortrag").
    Row{standingBalanceWord, portuguese, "dia"},
    Row{standingBalanceWord, french, "jour|reporté"},
    Row{standingBalanceWord, german, "tag|tages|vortrag"},

    // The labels of a summary's figures, tried in this order on each line.
    Row{summaryOpening, english,
        "opening balance|previous balance|balance brought forward|beginning balance|balance last "
        "statement"},
    Row{summaryOpening, french, "solde d'ouverture|solde précédent|ancien solde|solde initial"},
    Row{summaryOpening, dutch, "beginsaldo"},
    Row{summaryOpening, german,
        "vorheriger kontostand|alter kontostand|alter saldo|anfangssaldo|saldovortrag"},
    // Portuguese shares "saldo anterior" and "saldo inicial".
    Row{summaryOpening, spanish, "saldo anterior|saldo inicial|saldo de apertura"},
    Row{summaryOpening, portuguese, "saldo de abertura|total da fatura anterior"},
    Row{summaryOpening, vietnamese, "số dư đầu kỳ|dư nợ kỳ trước|dư nợ đầu kỳ"},
    Row{summaryClosing, english,
        "closing balance|new balance|ending balance|balance this statement"},
    Row{summaryClosing, french, "solde de fermeture|nouveau solde|solde final|solde de clôture"},
    Row{summaryClosing, dutch, "eindsaldo"},
    Row{summaryClosing, german, "neuer kontostand|neuer saldo|endsaldo|schlusssaldo"},
    // Portuguese shares "saldo final".
    Row{summaryClosing, spanish, "saldo final|nuevo saldo|saldo de cierre"},
    Row{summaryClosing, portuguese, "novo saldo|saldo de encerramento|total desta fatura"},
    Row{summaryClosing, vietnamese, "số dư cuối kỳ|dư nợ cuối kỳ"},
    Row{summaryCredits, english,
        "total incoming|total credits|total deposits|total deposit amount|payments, "
        "credits|payment, credits|payments & credits|payments and "
        "credits|payments/credits|payment/credits|deposits and additions|deposits and other "
        "additions|total amount of deposits"},
    Row{summaryCredits, french, "total crédits"},
    Row{summaryCredits, dutch, "totaal bij"},
    Row{summaryCredits, english, "total paid in|total money in|payments in"},
    Row{summaryCredits, german,
        "summe haben|summe gutschriften|summe zahlungseingänge|summe der gutschriften"},
    // Portuguese shares "total de créditos".
    Row{summaryCredits, spanish,
        "total abonos|total créditos|total de créditos|total de creditos|total de abonos|total "
        "ingresos|total de ingresos"},
    Row{summaryCredits, portuguese, "total de entradas|total entradas|pagamentos e créditos"},
    Row{summaryCredits, french,
        "total des crédits|total des credits|total des opérations créditrices|total des "
        "versements"},
    Row{summaryCredits, vietnamese, "tổng tiền vào|tổng ghi có|tổng phát sinh có"},
    Row{summaryDebits, english,
        "total outgoing|total debits|total withdrawals|total withdrawal amount|purchases|"
        "purchase/debits"},
    Row{summaryDebits, french, "total débits"},
    Row{summaryDebits, dutch, "totaal af"},
    Row{summaryDebits, english, "total paid out|total money out|payments out"},
    Row{summaryDebits, german,
        "summe soll|summe lastschriften|summe zahlungsausgänge|summe der lastschriften|summe "
        "belastungen"},
    // Portuguese shares "total de débitos".
    Row{summaryDebits, spanish,
        "total cargos|total débitos|total de débitos|total de debitos|total de cargos|total "
        "retiros|total de retiros"},
    Row{summaryDebits, portuguese, "total de saídas|total saídas|total de saques"},
    Row{summaryDebits, french,
        "total des débits|total des debits|total des opérations débitrices|total des "
        "prélèvements"},
    Row{summaryDebits, vietnamese, "tổng tiền ra|tổng ghi nợ|tổng phát sinh nợ"},

    // The cues of a card's summary box. Of two cues found at one place the
    // earlier in this order wins ("payments and credits" before "payments").
    Row{cardBoxCredit, english,
        "payments and credits|payments & credits|payments/credits|total incoming|total "
        "deposits|other credits|total credits|payments|credits"},
    Row{cardBoxCredit, german, "zahlungen und gutschriften|gutschriften|ihre zahlungen"},
    Row{cardBoxCredit, french,
        "paiements et crédits|paiements et remboursements|vos paiements|paiements|"
        "remboursements|crédits"},
    Row{cardBoxCredit, spanish, "pagos y abonos|pagos y créditos|pagos recibidos|pagos|abonos"},
    Row{cardBoxCredit, portuguese,
        "pagamentos e créditos|pagamento efetuado|pagamentos efetuados|pagamentos|créditos"},
    Row{cardBoxCredit, vietnamese, "tổng thanh toán|thanh toán trong kỳ|ghi có trong kỳ"},
    Row{cardBoxPurchase, english,
        "variable rate advances|fixed rate advances|total withdrawals|total outgoing|total "
        "debits|purchases|new charges|advances|debits"},
    Row{cardBoxPurchase, german, "neue belastungen|belastungen|einkäufe"},
    Row{cardBoxPurchase, french, "vos achats|achats|dépenses|débits"},
    Row{cardBoxPurchase, spanish, "compras|consumos|cargos"},
    Row{cardBoxPurchase, portuguese, "lançamentos atuais|compras|débitos"},
    Row{cardBoxPurchase, vietnamese, "tổng chi tiêu|chi tiêu trong kỳ|giao dịch trong kỳ"},
    Row{cardBoxFee, english, "total fees for this period|fees charged|fees"},
    Row{cardBoxFee, german, "gebühren|entgelte"},
    Row{cardBoxFee, french, "frais"},
    Row{cardBoxFee, spanish, "comisiones"},
    Row{cardBoxFee, portuguese, "tarifas"},
    Row{cardBoxFee, vietnamese, "tổng phí"},
    Row{cardBoxInterest, english,
        "total interest for this period|total interest charged|interest charged|finance "
        "charges"},
    Row{cardBoxInterest, german, "zinsen"},
    Row{cardBoxInterest, french, "intérêts"},
    Row{cardBoxInterest, spanish, "intereses"},
    Row{cardBoxInterest, portuguese, "encargos|juros"},
    Row{cardBoxInterest, vietnamese, "tiền lãi"},
    Row{bankSummaryTotal, english, "total deposits|total withdrawals"},
    Row{cardSummaryPhrase, english,
        "purchases|payments & credits|minimum payment due|payment due date"},
    Row{cardSummaryPhrase, german, "neue belastungen|mindestbetrag|kreditlimit"},
    Row{cardSummaryPhrase, french, "vos achats|paiement minimum|date limite de paiement"},
    Row{cardSummaryPhrase, spanish, "pago mínimo|fecha límite de pago|límite de crédito"},
    Row{cardSummaryPhrase, portuguese, "pagamento mínimo|limite de crédito|total desta fatura"},
    Row{cardSummaryPhrase, vietnamese, "thanh toán tối thiểu|hạn mức tín dụng"},
    Row{cardStatementPhrase, english,
        "minimum payment due|credit limit|revolving credit|available credit|credit card|cash "
        "advance|payment due date|new balance"},
    Row{cardStatementPhrase, german, "kreditkarte|kreditlimit|mindestbetrag|verfügbarer betrag"},
    Row{cardStatementPhrase, french,
        "carte de crédit|paiement minimum|date limite de paiement|plafond de crédit"},
    Row{cardStatementPhrase, spanish, "tarjeta de crédito|pago mínimo|límite de crédito"},
    Row{cardStatementPhrase, portuguese,
        "cartão de crédito|pagamento mínimo|limite de crédito|fatura do cartão"},
    Row{cardStatementPhrase, vietnamese, "thẻ tín dụng|thanh toán tối thiểu|hạn mức tín dụng"},
    // Looked for anywhere in the rows above a table.
    Row{summaryLeadWord, english, "closing"},
    Row{summaryLeadSides, english, "deposits|withdrawals"},
    Row{amountDue, english, "total amount due|amount due|balance due|total dues"},
    Row{amountDue, german, "rechnungsbetrag|zahlbetrag|fälliger betrag"},
    Row{amountDue, french, "montant dû|montant à payer|solde à payer"},
    // Portuguese shares "total a pagar".
    Row{amountDue, spanish, "importe a pagar|total a pagar|monto a pagar"},
    Row{amountDue, portuguese, "valor a pagar"},
    Row{amountDue, vietnamese, "số tiền phải thanh toán|tổng số tiền phải trả"},
    Row{minimumPayment, english, "minimum"},
    // French shares "minimum", Portuguese "mínimo".
    Row{minimumPayment, german, "mindestbetrag|mindestzahlung"},
    Row{minimumPayment, spanish, "mínimo"},
    Row{minimumPayment, vietnamese, "tối thiểu"},
    // The heading of a card's transaction list: an opening word, or a date
    // heading with a column heading of its value.
    Row{cardListHeadingOpening, english, "trans|date"},
    Row{cardListHeadingDate, english, "trans date", 1},
    Row{cardListHeadingDate, english, "post date", 2},
    Row{cardListHeadingColumn, english, "amount", 1},
    Row{cardListHeadingColumn, english, "description", 2},
    Row{chargedFigureLabel, english, "purchases"},
    Row{chargeLinkWord, english, "on"},
    Row{chargePhrase, english, "interest charge"},
    Row{rateTableHeading, english, "percentage|interest rate"},
    Row{aprHeading, english, "annual percentage rate|(apr)"},

    // Section headings, compared as whole words without accents.
    Row{sectionFee, english, "fee|fees|charge|charges"},
    Row{sectionFee, french, "frais"},
    Row{sectionFee, german, "gebühr|gebühren|entgelt|entgelte"},
    Row{sectionFee, spanish, "comisión|comisiones|tarifa|tarifas"},
    Row{sectionFee, portuguese, "tarifa|tarifas|comissão|comissões"},
    Row{sectionFee, vietnamese, "phí"},
    Row{sectionCheck, english, "check|checks|cheque|cheques"},
    Row{sectionCheck, german, "scheck|schecks"},
    Row{sectionCheck, french, "chèque|chèques"},
    Row{sectionCheck, spanish, "cheque|cheques"},
    Row{sectionCheck, portuguese, "cheque|cheques"},
    Row{sectionCheck, vietnamese, "séc"},
    Row{sectionReturn, english, "returned|return|returns"},
    Row{sectionReturn, french, "impayé|impayés"},
    Row{sectionReturn, spanish, "devuelto|devueltos"},
    Row{sectionReturn, portuguese, "devolvido|devolvidos"},
    Row{sectionDebit, english,
        "withdrawal|withdrawals|debit|debits|check|checks|cheque|cheques|fee|fees|charge|charges|"
        "deduction|deductions|subtraction|subtractions"},
    Row{sectionDebit, german,
        "lastschrift|lastschriften|abbuchung|abbuchungen|belastung|belastungen|abhebung|"
        "abhebungen|auszahlung|auszahlungen|scheck|schecks|gebühr|gebühren|entgelt|entgelte"},
    Row{sectionDebit, french,
        "retrait|retraits|prélèvement|prélèvements|frais|débit|débits|chèque|chèques"},
    Row{sectionDebit, spanish,
        "cargo|cargos|retiro|retiros|reintegro|reintegros|adeudo|adeudos|comisión|comisiones|"
        "débito|débitos|tarifa|tarifas"},
    Row{sectionDebit, portuguese,
        "saque|saques|levantamento|levantamentos|retirada|retiradas|débito|débitos|saída|saídas|"
        "cheque|cheques|tarifa|tarifas"},
    Row{sectionDebit, vietnamese, "ghi nợ|rút tiền|tiền ra|tiền chi|phát sinh nợ|phí|séc"},
    Row{sectionCredit, english,
        "deposit|deposits|credit|credits|addition|additions|refund|refunds"},
    Row{sectionCredit, german,
        "gutschrift|gutschriften|einzahlung|einzahlungen|erstattung|"
        "erstattungen|zahlungseingang|zahlungseingänge"},
    Row{sectionCredit, french,
        "versement|versements|dépôt|dépôts|remboursement|remboursements|crédit|crédits"},
    Row{sectionCredit, spanish,
        "abono|abonos|ingreso|ingresos|depósito|depósitos|crédito|créditos|devolución|"
        "devoluciones|reembolso|reembolsos"},
    Row{sectionCredit, portuguese,
        "depósito|depósitos|crédito|créditos|entrada|entradas|recebimento|recebimentos"},
    Row{sectionCredit, vietnamese, "ghi có|gửi tiền|tiền vào|tiền thu|phát sinh có"},
    Row{sectionReversal, english,
        "reversed|reversal|reversals|returned|return|returns|refunded|correction|corrections"},
    Row{sectionReversal, german, "storno|stornierung|rückbuchung"},
    Row{sectionReversal, french, "annulation|annulations|extourne"},
    Row{sectionReversal, spanish, "anulación|anulaciones"},
    Row{sectionReversal, portuguese, "estorno|estornos"},
    Row{sectionFeeRefund, english, "refund|refunds|reversal|reversed|reversals"},
    Row{sectionFeeRefund, german, "erstattung|storno"},
    Row{sectionFeeRefund, french, "remboursement|annulation"},
    Row{sectionFeeRefund, spanish, "reembolso|devolución"},
    Row{sectionFeeRefund, portuguese, "estorno"},
    Row{sectionName, english,
        "purchase|purchases|payment|payments|advance|advances|transfer|transfers|interest|"
        "adjustment|adjustments"},
    Row{sectionName, french, "achats|paiements|intérêts"},
    Row{sectionName, spanish, "compras|pagos|intereses"},
    Row{sectionName, portuguese, "compras|pagamentos|juros"},
    Row{sectionName, vietnamese, "thanh toán|mua hàng|lãi"},
    Row{sectionName, german, "zahlungen|zinsen|umsätze"},
    // Looked for anywhere in a heading.
    Row{notSectionHeading, english,
        "summary|reconciliation|statement period|account ending|daily balance|account "
        "activity|activity summary|credit card"},
    Row{notSectionHeading, french, "récapitulatif"},
    Row{notSectionHeading, spanish, "resumen"},
    Row{notSectionHeading, portuguese, "resumo"},
    Row{notSectionHeading, german, "zusammenfassung|übersicht"},
    Row{notSectionHeading, vietnamese, "tóm tắt|tổng hợp"},

    // Column headings by the role they name (the value), roles in the order
    // they are tried.
    Row{headerKeyword, english, "date|posted|posting|trans date|txn date|value dt|tran date|dated",
        role(ColumnRole::date)},
    Row{headerKeyword, german,
        "datum|buchungstag|valuta|wertstellung|belegdatum|buchung|wert|buchungsdatum",
        role(ColumnRole::date)},
    Row{headerKeyword, french,
        "date opé|date opé.|date ope|date ope.|date valeur|date opération|date operation",
        role(ColumnRole::date)},
    Row{headerKeyword, spanish,
        "fecha|fechas|fecha valor|fecha operacion|fecha operación|f. valor|f. operación|f. "
        "operacion",
        role(ColumnRole::date)},
    Row{headerKeyword, portuguese,
        "data|data operacao|data operação|data movimento|data valor|data lancamento|data "
        "lançamento|data mov.",
        role(ColumnRole::date)},
    Row{headerKeyword, vietnamese,
        "ngày gd|ngay gd|ngày giao dịch|ngay giao dich|ngày thực hiện|ngay thuc hien|ngày hiệu "
        "lực|ngay hieu luc|ngày ct|ngay ct|ngày hạch toán|ngay hach toan",
        role(ColumnRole::date)},
    Row{headerKeyword, english, "balance|bal.|running total|ledger", role(ColumnRole::balance)},
    Row{headerKeyword, german, "saldo|kontostand|schlusssaldo|anfangssaldo",
        role(ColumnRole::balance)},
    Row{headerKeyword, french, "solde|nouveau solde|ancien solde", role(ColumnRole::balance)},
    Row{headerKeyword, spanish, "saldo final|saldo anterior|saldo actual",
        role(ColumnRole::balance)},
    Row{headerKeyword, vietnamese, "số dư|so du|số dư cuối|so du cuoi|số dư đầu|so du dau",
        role(ColumnRole::balance)},
    Row{headerKeyword, english,
        "debit|debits|withdrawal|withdrawals|paid out|money out|payments|dr|dr.|out|outgoing|"
        "outgoings",
        role(ColumnRole::debit)},
    Row{headerKeyword, german,
        "soll|belastung|abhebung|abhebungen|auszahlungen|auszahlung|lastschrift",
        role(ColumnRole::debit)},
    Row{headerKeyword, french, "débit|débits|retrait|retraits|dépenses|depenses|paiements|paiement",
        role(ColumnRole::debit)},
    Row{headerKeyword, spanish,
        "cargo|cargos|adeudo|adeudos|disposición|disposicion|reintegro|reintegros|débito|"
        "débitos|debito|debitos",
        role(ColumnRole::debit)},
    Row{headerKeyword, portuguese, "saque|saques", role(ColumnRole::debit)},
    Row{headerKeyword, vietnamese,
        "ghi nợ|ghi no|rút tiền|rut tien|tiền ra|tien ra|tiền chi|tien chi|số tiền rút|so tien "
        "rut|số tiền chi|so tien chi|phát sinh nợ|phat sinh no",
        role(ColumnRole::debit)},
    Row{headerKeyword, english,
        "credit|credits|deposit|deposits|paid in|money in|receipts|cr|cr.|in|incoming|incomings",
        role(ColumnRole::credit)},
    Row{headerKeyword, german, "haben|gutschrift|gutschriften|einzahlungen|einzahlung",
        role(ColumnRole::credit)},
    Row{headerKeyword, french, "crédit|crédits|versement|versements|dépôt|dépôts|depot|depots",
        role(ColumnRole::credit)},
    Row{headerKeyword, spanish, "abono|abonos|ingreso|ingresos|crédito|créditos|credito|creditos",
        role(ColumnRole::credit)},
    Row{headerKeyword, portuguese, "depósito|depósitos|deposito|depositos",
        role(ColumnRole::credit)},
    Row{headerKeyword, vietnamese,
        "ghi có|ghi co|gửi tiền|gui tien|tiền vào|tien vao|tiền thu|tien thu|số tiền gửi|so tien "
        "gui|số tiền thu|so tien thu|phát sinh có|phat sinh co",
        role(ColumnRole::credit)},
    Row{headerKeyword, english,
        "cheque no|cheque|chq|check no|check #|ref|reference|instrument|doc no|transaction "
        "id|tran id|serial|sr|sr.|no.|#|code|voucher",
        role(ColumnRole::reference)},
    Row{headerKeyword, german, "beleg|belegnr|referenz", role(ColumnRole::reference)},
    Row{headerKeyword, french, "référence", role(ColumnRole::reference)},
    Row{headerKeyword, spanish, "referencia", role(ColumnRole::reference)},
    Row{headerKeyword, portuguese, "referência|documento|docto|n.docto|nº documento|nº doc",
        role(ColumnRole::reference)},
    Row{headerKeyword, vietnamese,
        "số gd|so gd|số giao dịch|so giao dich|số ct|so ct|số chứng từ|so chung tu|mã gd|ma gd",
        role(ColumnRole::reference)},
    Row{headerKeyword, english,
        "description|details|particulars|narration|transaction "
        "details|remarks|payee|merchant|memo|transaction|item|items|product|service|name",
        role(ColumnRole::description)},
    Row{headerKeyword, german, "verwendungszweck|buchungstext", role(ColumnRole::description)},
    Row{headerKeyword, french, "libellé|libelle", role(ColumnRole::description)},
    Row{headerKeyword, spanish, "concepto|conceptos|descripción|descripcion",
        role(ColumnRole::description)},
    Row{headerKeyword, portuguese,
        "descrição|descricao|histórico|historico|lançamento|lançamentos|lancamento|lancamentos",
        role(ColumnRole::description)},
    Row{headerKeyword, vietnamese,
        "diễn giải|dien giai|nội dung|noi dung|nội dung giao dịch|noi dung giao dich|chi "
        "tiết|chi tiet",
        role(ColumnRole::description)},
    Row{headerKeyword, english,
        "amount|amt|value|total|subtotal|vat|tax|unit price|price|rate|fee|net|gross|sum",
        role(ColumnRole::amount)},
    Row{headerKeyword, german, "betrag", role(ColumnRole::amount)},
    Row{headerKeyword, french, "montant", role(ColumnRole::amount)},
    Row{headerKeyword, spanish, "importe", role(ColumnRole::amount)},
    Row{headerKeyword, portuguese, "montante|valor", role(ColumnRole::amount)},
    Row{headerKeyword, vietnamese, "số tiền|so tien", role(ColumnRole::amount)},
    Row{headerKeyword, english,
        "qty|quantity|unit|units|type|category|branch|region|city|stores|staff|day|open|close|%",
        role(ColumnRole::other)},
    // A word of its own, or a phrase anywhere in the heading.
    Row{headerAmountWord, english, "amount|amt|amt."},
    Row{headerAmountWord, french, "montant"},
    Row{headerAmountWord, german, "betrag"},
    Row{headerAmountWord, spanish, "importe"},
    Row{headerAmountWord, vietnamese, "số tiền|so tien"},
    // The two sides of one pair (the value): a word of its own, or a phrase
    // anywhere in the heading.
    Row{headerDebitSide, german, "soll", 1},
    Row{headerCreditSide, german, "haben", 1},
    Row{headerDebitSide, french, "débit", 2},
    Row{headerCreditSide, french, "crédit|credit", 2},
    Row{headerDebitSide, french, "débit|debit", 3},
    Row{headerCreditSide, french, "crédit", 3},
    Row{headerDebitSide, spanish, "cargo|cargos", 4},
    Row{headerCreditSide, spanish, "abono|abonos", 4},
    Row{headerDebitSide, spanish, "débito|debito", 5},
    Row{headerCreditSide, spanish, "crédito|credito", 5},
    Row{headerDebitSide, vietnamese, "ghi nợ|ghi no", 6},
    Row{headerCreditSide, vietnamese, "ghi có|ghi co|/có|/ có|/co|/ co", 6},
    Row{headerDebitSide, vietnamese, "tiền ra|tien ra|tiền chi|tien chi", 7},
    Row{headerCreditSide, vietnamese, "tiền vào|tien vao|tiền thu|tien thu", 7},
    Row{headerDebitSide, english, "dr|drcr|crdr", 8},
    Row{headerCreditSide, english, "cr|drcr|crdr", 8},
    // Parts of the words of a date column's heading, so that "Trans. date",
    // "Txn date" and "Transaction date" all hold one.
    Row{ownDateHeading, english, "trans|txn|purchase"},
    Row{ownDateHeading, french, "opé"},
    Row{ownDateHeading, german, "kauf"},
    Row{ownDateHeading, spanish, "compra"},
    Row{bankDateHeading, english, "post|booking|value|effective"},
    Row{bankDateHeading, french, "valeur"},
    Row{bankDateHeading, german, "buchung|wertstellung|valuta|wert"},
    Row{bankDateHeading, spanish, "valor"},

    // Lines repeated on every page that are no part of the statement's tables,
    // and the labels of the account's numbers in its page header.
    Row{furniturePhrase, english,
        "authorised by|authorized by|regulated by|member fdic|fdic insured|equal "
        "housing|financial services compensation|registered in england|registered "
        "office|continued on|continued overleaf|please turn over|questions? call|customer "
        "service|sample document"},
    Row{furnitureAccountLabel, english,
        "account ending|account number|account no|sort code|routing|statement period|iban"},
    Row{pageWord, english, "page"},
    Row{pageOfWord, english, "of"},

    // What a payment slip asks for, and the names of numbers that identify an
    // account, a card or a payment: whole words.
    Row{paymentSlipWord, english,
        "amount due|minimum payment|minimum due|amount enclosed|amount paid in|giro|remittance|"
        "paid in by|payment slip|payment counterfoil"},
    Row{identifierLabel, english,
        "card number|card no|account number|account no|sort code|sortcode|reference|ref "
        "no|iban|bic|cheque no|check no|customer number"},
    // Looked for anywhere in the text above a table.
    Row{accountWord, english, "account|a/c|acct"},
    Row{accountWord, french, "compte"},
    Row{accountWord, dutch, "rekening"},
    Row{accountWord, german, "konto"},
    Row{accountWord, spanish, "cuenta"},
    Row{accountWord, portuguese, "conta"},
    Row{accountWord, chinese, "戶口|账户|帳戶"},
    // Labels of key-value metadata, each opening its label cell, fields in this order.
    Row{accountNumberLabel, english,
        "account number|account no|a/c no|a/c number|account #|acct no|acct number|account "
        "num|iban|card number"},
    Row{periodLabel, english,
        "statement period|period|searched by|statement date range|date range|from date"},
    // The statement's own date, where a statement prints no period; compared
    // without accents and as characters, so "date d'arrêté" holds "date d'arrêt".
    Row{statementDateLabel, english,
        "statement date|statement closing date|closing date|date of statement"},
    Row{statementDateLabel, french, "date d'arrêt|date d’arrêt"},
    Row{statementDateLabel, german, "auszugsdatum|rechnungsdatum"},
    Row{statementDateLabel, spanish, "fecha de corte"},
    Row{statementDateLabel, portuguese, "data do extrato|data de fechamento"},
    Row{statementDateLabel, vietnamese, "ngày sao kê"},
    // The longer phrases first: the first that matches is the label.
    Row{periodHeading, english,
        "statement period|billing period|statement date range|date range|for the period|period "
        "covered|period from|period"},
    Row{notStatementPeriod, english, "interest-free|grace|introductory|cooling-off|probationary"},
    Row{periodRangeFrom, german, "vom|von"},
    Row{periodRangeFrom, french, "du"},
    Row{periodRangeFrom, spanish, "del|desde"},
    Row{periodRangeFrom, portuguese, "de"},
    Row{periodRangeTo, german, "bis"},
    Row{periodRangeTo, french, "au"},
    Row{periodRangeTo, spanish, "al|hasta"},
    Row{periodRangeTo, portuguese, "a|até"},
    Row{accountHolderLabel, english,
        "account holder|account title|account name|customer name|name of customer|a/c "
        "title|name"},
    Row{sortCodeLabel, english, "sort code"},
    Row{routingNumberLabel, english, "routing number|routing no|aba"},

    // A table heading a word of each lists the instalments of a plan, compared
    // as words without accents.
    Row{instalmentWord, english, "plan|plans|instalment|instalments|installment|installments"},
    Row{instalmentWord, french, "mensualité|mensualités"},
    Row{instalmentWord, spanish, "cuota|cuotas"},
    Row{instalmentWord, portuguese, "parcela|parcelas"},
    Row{instalmentWord, german, "ratenplan|teilzahlung|teilzahlungen"},
    Row{remainingWord, english, "remaining|outstanding"},
    Row{remainingWord, french, "restant"},
    Row{remainingWord, portuguese, "restante|restantes"},
    Row{remainingWord, spanish, "pendiente|pendientes"},
    Row{remainingWord, german, "restschuld|restbetrag"},
    Row{listApartHeading, english,
        "instalments to come|installments to come|future instalments|future installments|"
        "upcoming instalments|upcoming installments|next invoices|next statements|"
        "future statements|example|worked example|rewards summary|points summary"},
    Row{listApartHeading, french,
        "échéances à venir|échéances futures|prochaines factures|prochains relevés|exemple|"
        "programme de fidélité"},
    Row{listApartHeading, german,
        "künftige raten|zukünftige raten|nächste rechnungen|kommende rechnungen|beispiel|"
        "bonusprogramm"},
    Row{listApartHeading, spanish,
        "próximas cuotas|cuotas futuras|cuotas por vencer|próximas facturas|próximos extractos|"
        "ejemplo|programa de puntos"},
    Row{listApartHeading, portuguese,
        "próximas faturas|parcelas futuras|parcelas a vencer|lançamentos futuros|"
        "exemplo|programa de pontos"},
    Row{listApartHeading, dutch, "toekomstige termijnen|volgende facturen|voorbeeld"},

    // Words naming the kind of a document, anywhere in its text.
    Row{invoiceTitle, english, "invoice|tax invoice|gstin"},
    Row{invoiceTitle, vietnamese, "hóa đơn"},
    Row{financialStatementTitle, english,
        "statement of profit or loss|balance sheet|annual report|income statement"},
    Row{financialStatementTitle, vietnamese, "báo cáo tài chính"},
    Row{bankStatementTitle, english, "statement of account|account statement|opening balance"},
    Row{bankStatementTitle, vietnamese, "sao kê"},
    Row{payslipTitle, english, "payslip|pay slip|salary slip"},
    Row{payslipTitle, vietnamese, "phiếu lương"},
    Row{receiptTitle, english, "receipt"},
    Row{receiptTitle, vietnamese, "biên lai"},

    // Words the recogniser is told to expect, as printed, in this order.
    Row{recognitionWord, english,
        "VAT|GST|IBAN|BIC|SWIFT|EIN|TIN|PAYE|NINO|HMRC|ACH|APR|YTD|QTY|sort code|account "
        "no|subtotal|remittance|payee|invoice no|PO number|net 30"},
    Row{recognitionWord, vietnamese, "GTGT|MST|VND|ĐVT|STT"},
    // Words of statements that show the language of a page, in the forms an
    // English reading may give them too (accents dropped or kept).
    Row{languageHint, german,
        "kontoauszug|buchungstag|valuta|verwendungszweck|betrag|kontostand|lastschrift|"
        "gutschrift|überweisung|uberweisung|ueberweisung|zeitraum|kontoinhaber|dauerauftrag|"
        "umsätze|umsatze|haben|soll|und|vom"},
    Row{languageHint, french,
        "relevé|releve|solde|libellé|libelle|opération|operation|débit|crédit|virement|"
        "prélèvement|prelevement|compte|période|periode|du|au|les|des|nouveau"},
    Row{languageHint, spanish,
        "extracto|fecha|concepto|importe|saldo|movimientos|cargo|abono|transferencia|cuenta|"
        "periodo|recibo|operación|operacion|del|los|las|titular|disponible|valor"},
    Row{languageHint, portuguese,
        "extrato|lançamentos|lancamentos|descrição|descricao|histórico|historico|débito|crédito|"
        "transferência|transferencia|conta|período|dos|das|pagamento|depósito|deposito|titular|"
        "valor"},
    Row{languageHint, vietnamese,
        "ngày|ngay|giao|dịch|dich|tiền|tien|khoản|khoan|số|dư|nội|dung|chuyển|chuyen|nhận|nhan|"
        "tài|tai|kỳ"},

    // Debit and credit markers: beside an amount, or the values of a column of
    // their own.
    Row{debitMarker, english, "dr|dr.|d|debit"},
    Row{debitMarker, german, "s"},
    Row{creditMarker, english, "cr|cr.|c|credit"},
    Row{creditMarker, german, "h"},
    // A heading word naming a column of markers.
    Row{indicatorHeading, english, "cr|dr|credit|debit|crdr|drcr|type"},
    Row{amountEndMarker, english, "dr", -1},
    Row{amountEndMarker, english, "cr", 1},
    Row{overdrawnMarker, english, "od", -1},

    // Months by their number (the value).
    Row{month, english, "january|jan", 1},
    Row{month, french, "janv|janvier", 1},
    Row{month, german, "januar|jän|jaen", 1},
    Row{month, spanish, "enero|ene", 1},
    Row{month, portuguese, "janeiro", 1},
    Row{month, italian, "gennaio|gen", 1},
    Row{month, dutch, "januari", 1},
    Row{month, english, "february|feb", 2},
    Row{month, french, "février|fevrier|févr|fevr|fév|fev", 2},
    Row{month, german, "februar", 2},
    Row{month, spanish, "febrero", 2},
    Row{month, portuguese, "fevereiro", 2},
    Row{month, italian, "febbraio", 2},
    Row{month, dutch, "februari", 2},
    Row{month, english, "march|mar", 3},
    Row{month, french, "mars", 3},
    Row{month, german, "märz|maerz|mär|mrz", 3},
    Row{month, spanish, "marzo", 3},
    Row{month, portuguese, "março|marco", 3},
    Row{month, dutch, "maart|mrt", 3},
    Row{month, english, "april|apr", 4},
    Row{month, french, "avril|avr", 4},
    Row{month, spanish, "abril|abr", 4},
    Row{month, italian, "aprile", 4},
    Row{month, english, "may", 5},
    Row{month, french, "mai", 5},
    Row{month, spanish, "mayo", 5},
    Row{month, portuguese, "maio", 5},
    Row{month, italian, "maggio|mag", 5},
    Row{month, dutch, "mei", 5},
    Row{month, english, "june|jun", 6},
    Row{month, french, "juin", 6},
    Row{month, german, "juni", 6},
    Row{month, spanish, "junio", 6},
    Row{month, portuguese, "junho", 6},
    Row{month, italian, "giugno|giu", 6},
    Row{month, english, "july|jul", 7},
    Row{month, french, "juillet|juil", 7},
    Row{month, german, "juli", 7},
    Row{month, spanish, "julio", 7},
    Row{month, portuguese, "julho", 7},
    Row{month, italian, "luglio|lug", 7},
    Row{month, english, "august|aug", 8},
    Row{month, french, "août|aout|aoû|aou", 8},
    Row{month, spanish, "agosto|ago", 8},
    Row{month, dutch, "augustus", 8},
    Row{month, english, "september|sept|sep", 9},
    Row{month, french, "septembre", 9},
    Row{month, spanish, "setiembre|septiembre", 9},
    Row{month, portuguese, "set|setembro", 9},
    Row{month, italian, "settembre|sett", 9},
    Row{month, english, "october|oct", 10},
    Row{month, french, "octobre", 10},
    Row{month, german, "oktober|okt", 10},
    Row{month, spanish, "octubre", 10},
    Row{month, portuguese, "outubro|out", 10},
    Row{month, italian, "ottobre|ott", 10},
    Row{month, english, "november|nov", 11},
    Row{month, french, "novembre", 11},
    Row{month, spanish, "noviembre", 11},
    Row{month, portuguese, "novembro", 11},
    Row{month, english, "december|dec", 12},
    Row{month, french, "décembre|decembre|déc", 12},
    Row{month, german, "dezember|dez", 12},
    Row{month, spanish, "diciembre|dic", 12},
    Row{month, portuguese, "dezembro", 12},

    Row{dateHeadingWord, english, "date"},
    Row{dayOrdinalSuffix, english, "st|nd|rd|th"},

    // Words between a date's day, month and year ("15 de enero de 2024",
    // "3 d'aprile"); Portuguese shares the Spanish "de".
    Row{dateJoiningWord, spanish, "de|del"},
    Row{dateJoiningWord, french, "d'"},
    Row{dateJoiningWord, italian, "di"},
};

} // namespace

// Returns a view of the table, not a copy. The array has static storage and is built at compile
// time, so the span stays valid for the whole run and can be used even while other globals are
// being initialised. The elements are const. Callers must keep the order they find, since it
// decides which phrase is tried first. They must not expect one row for a term and language:
// summaryCredits has two English rows and headerKeyword has one for each role, so a search has to
// go on past its first matching row.
std::span<const Row> rows() {
    // The span takes its length from the array, so adding a row needs no count to be changed. Long
    // phrase lists are neighbouring string literals that the compiler joins with nothing in
    // between: "bal " followed by "fwd" gives "bal fwd", and a list broken after "purchases|" goes
    // on with the next phrase. A space or "|" lost at such a seam would silently merge two words
    // or two phrases into one that no page prints.
    return kRows;
}

// Chooses the folding from the term alone, so it holds for all languages and rows of that term;
// one row cannot ask for something else. It settles only which letters count as equal. Whether a
// phrase must be a whole word, may stand anywhere, or must open the line is not decided here. The
// phrase and the text have to be folded alike: if only the page's "Clôture" became "cloture", it
// would no longer equal the "clôture" in the table. Changing a term's group means looking through
// its rows again for spellings to add or remove.
Folding foldingOf(Term term) {
    // The labels below are empty and run together into one return, so their order has no effect;
    // they roughly follow the table. What matters is that terms used on the same piece of text sit
    // in the same group. The words of a balance line, for instance, come from several terms, and a
    // line printed without accents should not pass for one of them and fail for the next.
    switch (term) {
    // Vietnamese "số dư" is the one phrase here with accents, and this label lets it match a page
    // that prints or reads it as "so du". The balance rows of headerKeyword, which compare by case
    // only, have to list both forms for the same result.
    case balanceWord:
    // Covers words such as "précédent" and "đầu". French capitals are often printed without
    // accents, so "SOLDE PRECEDENT" should be read like "Solde précédent". German "anfangs" is the
    // front part of a compound: "Anfangssaldo" is "anfangs" followed by the balance word "saldo".
    case openingQualifier:
    // Lets "clôture" match "CLOTURE" and "cuối" match "cuoi". It has to compare like
    // openingQualifier, its counterpart: otherwise an unaccented page could have its opening
    // balance recognised and its closing balance missed. German "schluss" plays the part of
    // "anfangs" here, as in "Schlusssaldo".
    case closingQualifier:
    // Without accents, words of different languages can become equal. A French "crédit" turns into
    // "credit", which the English row already holds, so the French row can do with "créditeur" and
    // "débiteur". The Portuguese "disponível" and "contábil" also match when their accents are
    // missing.
    case balanceSide:
    // The French "à" becomes the single letter "a", so a lone "a" after a balance word counts as a
    // link to a date too. Vietnamese "ngày" and "tại" match as "ngay" and "tai". Bear in mind how
    // short these words are when adding one: without its accent it may equal a common word
    // elsewhere.
    case balanceDateLink:
    // None of these phrases has an accent, so the folding only changes the text they are compared
    // with. The term stays in this group because its words stand between others that are
    // accent-blind. In "solde d'ouverture" the "d" joins "solde" to "ouverture", which is why a
    // single letter is listed as a word.
    case balanceJoiningWord:
    // Spanish has no row here, yet "saldo del día" is covered: without its accent "día" equals the
    // "dia" of the Portuguese row. With case-only folding the two would differ and a Spanish
    // phrase would have to be added. The French "reporté" likewise matches "REPORTE".
    case standingBalanceWord:
    // One spelling is enough for "comisión", "comissão" or "gebühren". Dropping the accent of
    // "gebühren" leaves "gebuhren"; the spelling "gebuehren" has one letter more and would need a
    // phrase of its own. Words such as "fees", "frais" and "gebühren" stand in sectionDebit as
    // well, so the two terms should fold alike and agree on a heading.
    case sectionFee:
    // French "chèque" without its accent equals the "cheque" of the English, Spanish and
    // Portuguese rows. Vietnamese "séc" shrinks to the three letters "sec", which is acceptable
    // because section headings are compared as whole words; looked for inside words it would also
    // be found in "section".
    case sectionCheck:
    // Here the accent-blind comparison serves the French "impayé" and "impayés", which match
    // "IMPAYES" in a heading set in capitals. The English words "returned", "return" and "returns"
    // are also in sectionReversal, so one heading can hit both terms and a caller has to decide
    // which it asks first.
    case sectionReturn:
    // Folding must not make a debit word equal to a credit word. The Vietnamese pairs pass this
    // test: "ghi nợ" and "ghi có" become "ghi no" and "ghi co", and "tiền ra" and "tiền vào"
    // become "tien ra" and "tien vao". Compare a new phrase in its unaccented form with the
    // phrases of sectionCredit before adding it.
    case sectionDebit:
    // The counterpart of sectionDebit, and it has to share its folding so that both sides of a
    // statement are found equally well. "Dépôts", "depósitos" and "zahlungseingänge" each need one
    // spelling here, whereas the credit rows of headerKeyword list "dépôts" and "depots" side by
    // side.
    case sectionCredit:
    // Matches "rückbuchung" and "anulación" without their marks. Plural forms are a different
    // matter: folding leaves endings alone and headings are compared as whole words, so
    // "anulación" and "anulaciones" are both listed.
    case sectionReversal:
    // Each of its phrases is also found in sectionCredit or sectionReversal: "refund" and
    // "devolución" in the first, "storno" and "estorno" in the second. With a different folding
    // here, a heading such as "DEVOLUCION" could be a credit for one term and unknown to the
    // other.
    case sectionFeeRefund:
    // Lets "intérêts", "umsätze" and "thanh toán" match without accents. These words name a
    // section without saying by themselves whether money came in or went out, so a word that does
    // tell the side belongs in sectionDebit or sectionCredit instead.
    case sectionName:
    // These phrases rule a heading out, so a miss has the opposite effect of a miss in the other
    // section terms: if "RECAPITULATIF" failed to match "récapitulatif", a summary could go on to
    // be considered as a section. Since they may stand anywhere in the heading, a short new phrase
    // would rule out more headings than intended.
    case notSectionHeading:
    // Only the French "mensualité" and "mensualités" carry accents, and they then match
    // "MENSUALITES" too. Singular and plural are listed separately in the rows because the
    // comparison is by whole words, and folding does not touch the ending.
    case instalmentWord:
    // Its phrases are all free of accents. It is listed beside instalmentWord because a table
    // heading must hold a word of each, and both words are then looked for in text folded the same
    // way. A heading with "Mensualité" and "Restant" meets both terms, with or without the accent.
    case remainingWord:
    // Whole phrases are at stake here, often with several accents: "échéances à venir" has to
    // equal "ECHEANCES A VENIR", where a single accent kept on one side would spoil the match. The
    // same goes for "künftige raten" and "próximas cuotas".
    case listApartHeading:
    // Folding removes accents but does not make different apostrophes equal, which is why the
    // French row lists "date d'arrêt" with a straight and with a curly one. In capitals, "DATE
    // D'ARRETE" becomes "date d'arrete" and still holds "date d'arret".
    case statementDateLabel:
    // French "opé" becomes "ope", and as a part of a word it is then found in "Opération", in
    // "Date ope." and also in the Spanish "Fecha operación". With case-only folding it would miss
    // the second and the third, since both have a plain "e" there.
    case ownDateHeading:
    // No phrase of this term has an accent, but it is compared with the same column headings as
    // ownDateHeading, so both can work on one folded heading. The phrases are parts of words here
    // as well: "buchung" is found in "Buchungstag" and "post" in "Posting date".
    case bankDateHeading:
        // Accents and case are both ignored for the terms above. Their rows therefore hold each
        // word once, in its accented spelling; adding the plain form beside it would give two
        // phrases that are equal after folding. The price is that words told apart only by an
        // accent become one, so a term belongs here only if none of its phrases relies on such a
        // difference.
        return Folding::accentBlind;
    // Takes in the terms not named above, among them totals, column headings, months and language
    // hints. A new Term also lands here without the usual compiler warning about a missing case,
    // so decide on its folding when adding it. Rows of these terms have to list the unaccented
    // spellings they want to accept, as headerKeyword does with "rút tiền|rut tien" and month with
    // "août|aout"; sectionDebit needs only "rút tiền".
    default:
        // Some of these terms depend on accents. The excluded "tổng công" must differ from the
        // total "tổng cộng": without tones both read "tong cong", and the exclusion would remove
        // real totals. In the French heading pairs, pair 2 wants "débit" and pair 3 wants
        // "crédit", so an English "Debit" and "Credit" complete neither; without accents they
        // would complete both. In the same way languageHint lists only "débit" and "crédit" for
        // French, so that the English words do not point to a French page.
        return Folding::caseOnly;
    }
}

} // namespace vx::Lexicon
