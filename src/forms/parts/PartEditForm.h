#pragma once

#include "database/Database.h"
#include "database/WriteTransaction.h"
#include "format/NominalDisplay.h"
#include "format/RatingParser.h"
#include "format/ShownPartCheck.h"
#include "forms/parts/ListedGroup.h"
#include "platform/Clock.h"
#include "platform/RequestLine.h"
#include "platform/Widgets.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
struct PartEditValues;
class NumberBox;
class PartEditNominalRow;
class PartEditParameterRow;
class PartEditRatingRow;

// The part the form is opened for, as the page's selected row shows it. The
// form takes it whole at opening and uses nothing else of the page later.
struct PartEditSelection {
    QString marking;                  // named variant
    QString group;
    QString comment;
    QString id;
    std::optional<double> nominal;    // value variant: scaled nominal N
    QString rating;                   // value variant
    std::array<QString, 10> values;   // parameter k at k-1 (value variant: 3..10)
    std::uint64_t listedAt = 0;       // when its row was listed (SharedValues::nextMoment); 0 unknown
};

// The window in which the user changes one stored part: its group, comment,
// marking (named variant) or nominal and rating (value variant) and its
// parameter values. One form serves all six categories. A save writes only
// the fields the user changed; with nothing changed it writes nothing, and
// ends as any save does.
//
// Control names: "GroupList", "GroupLabel", "MarkingBox", "MarkingLabel",
// "CommentBox", "CommentLabel", "NominalBox", "NominalUnitList",
// "NominalSymbolLabel", "RatingBox", "RatingSymbolLabel", "RatingUnitLabel",
// "ValueBox<k>", "SymbolLabel<k>", "UnitLabel<k>", "SaveButton", "CancelButton".
//
// Its presses and its openings are requests of one line, each carried out in
// its turn. A press is its checks (with their boxes), then its save, which
// runs to its end with the part and the values taken at the press while the
// form takes no input. An opening while a save runs brings the form to the
// front at once, greyed, still showing what the save was pressed with, and
// loads the part once the save has ended: the save's boxes and highlights
// come before it, and its success does not hide it. Opened so on the part the
// save was pressed on, or later from a row listed before the save wrote, the
// form loads that part as the save left it (and as any save pressed on that
// after it left it), and addresses it by what it holds now (a new marking,
// nominal, rating or group); a save that wrote nothing leaves the opening as
// it was taken, and a row listed after the write is loaded as listed. The
// steps that load a part are no request: opening again drops those of the
// opening before.
class PartEditForm : public FormWindow {
    Q_OBJECT
public:
    // Delays of the form's steps, in milliseconds.
    static constexpr int kListDelayMs = 100;
    static constexpr int kGroupPresetDelayMs = 300;
    static constexpr int kGroupChangeDelayMs = 300;
    static constexpr int kValuePresetDelayMs = 500;
    static constexpr int kDefinitionsDelayMs = 100;
    static constexpr int kStatementDelayMs = 100;
    static constexpr int kHideDelayMs = 100;
    static constexpr int kResetTickMs = 1;
    static constexpr int kResetTicks = 10;

    PartEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent = nullptr);
    ~PartEditForm() override;

    // Entry 0: shows the form and loads the part: the group list, the part's
    // group with its definitions, then the part's values. A save of the
    // previous opening goes on to its end first; when it writes the part
    // opened here, or wrote it after its row was listed, the form loads what
    // it wrote.
    void open(const PartEditSelection& part);

    // The definitions of the chosen group have arrived.
    bool groupChosen() const { return groupChosen_; }
    // The part's values are in their boxes; before that a save is ignored.
    bool isPreset() const { return preset_; }
    // A press is under way: its checks, its save (the form takes no input
    // meanwhile), and the moment a written save stands before the form hides.
    bool isSaving() const { return requests_.isRunning(); }

signals:
    // Exit 0: a save ended well, the part updated or nothing in it to
    // change; carries the success text.
    void partUpdated(const QString& status);

private:
    // What one save took when its checks passed; its steps use nothing else
    // of the press.
    struct SaveData {
        PartEditSelection part;  // the part the form showed when the save started
        QString marking, comment;
        ListedGroup group;
        QString nominal, rating;             // value variant: expressions for Par1, Par2
        bool nominalKept = false, ratingKept = false;  // value variant: left as preset
        bool groupChanged = false;
        bool anyChanged = false;  // something may have to be written
        // "column=value" of every column the user changed; the group's
        // (empty here) is set inside the write, from the group found there.
        QStringList changes;
        qsizetype groupChange = -1;  // where it stands in `changes`
        // What the part holds once written, for an opening that waits on it:
        // the checked nominal N (value variant), the value written into each
        // parameter (none where it keeps what is stored), and the definitions
        // of the group chosen, which frame the parameters in the list.
        double nominalChecked = 0.0;
        std::array<std::optional<QString>, 10> parameters;
        std::array<QString, 10> definitions;
    };

    void buildControls();
    void buildParameter(int k);
    PartEditParameterRow* row(int position) const { return rows_[position].get(); }
    bool isValueVariant() const;
    int firstRow() const;

    void load(const PartEditSelection& part);
    void resetTick();
    void groupListStep();
    void groupPresetStep();
    void startDefinitions();
    void definitionsStep();
    void valuePresetStep();
    void rememberOwnGroupInUse();
    void selectGroup(const QString& name);

    // The steps of a press, each a step of its request.
    void press();
    void checkMarking();
    void checkComment();
    void checkGroup();
    void startConversation();
    void openSaveConnection();
    void duplicateStep(const SaveData& save);
    void checkParametersFrom(int position, const SaveData& save);
    void collectValues(SaveData save);
    void updateStep(const SaveData& save);
    // The form was opened again while this press ran: what is left of the
    // press leaves the form to that opening.
    bool askedAgain() const { return requests_.waiting() > 0; }
    // Reads the rows at the opened ID: the one that still shows what the
    // user was shown, compared as shown (after a failed read: Gone, its
    // steps failed).
    ShownPartCheck::Found findShownPart(ReadSteps& steps, const SaveData& save);
    // What the list shows of `part` that finds it again: its group and its
    // marking, or its nominal and rating as display texts.
    ShownPart shownOf(const PartEditSelection& part);
    // The same ID and the same key as shown: one part, as the user saw it.
    bool samePart(const PartEditSelection& a, const PartEditSelection& b);
    // A save has written: the openings of its part that wait behind it load
    // the part as it left it, and so do those of a row listed before it.
    void leaveWritten(const SaveData& save);
    // `part` as the saves written since its row was listed left it (one
    // listed at an unknown moment: as the save whose request runs left it).
    PartEditSelection asWritten(PartEditSelection part);
    // `part` as the list shows it once `save` has written: what the save
    // wrote, read back as the page reads a row; the rest as taken.
    PartEditSelection writtenInto(const SaveData& save, PartEditSelection part);
    // The group the part has after the save, as an SQL literal of its
    // stored name: the chosen one when it was changed (found in `group`),
    // else its own.
    QString groupAfterSave(const SaveData& save, const ShownPartCheck::Found& part,
                           const ListedGroup::Found& group) const;
    // The other parts with the marking (ignoring letter case) or the nominal
    // and rating, in `group` (groupAfterSave()).
    QueryResult findDuplicates(ReadSteps& steps, const SaveData& save, const ShownPartCheck::Found& part,
                               const QString& group) const;
    void showDuplicates(const QueryResult& found);
    // Whether parameter row `position` is to be written: the user changed
    // it, or it is to be cleared.
    bool parameterChanged(int position) const;
    // The column setting it gets then, else none.
    QString parameterChange(int position) const;

    AppContext& ctx_;
    const CategoryDescriptor& category_;
    const PartEditValues& values_;

    Database groupListConnection_;
    Database definitionsConnection_;
    Database saveConnection_;
    NominalDisplay nominalDisplay_;
    RatingParser ratingParser_;
    ShownPartCheck shownCheck_;

    QComboBox* groupList_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    QLineEdit* markingBox_ = nullptr;
    QLineEdit* commentBox_ = nullptr;
    NumberBox* nominalBox_ = nullptr;
    QComboBox* nominalUnitList_ = nullptr;
    NumberBox* ratingBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::array<std::unique_ptr<PartEditParameterRow>, 10> rows_;
    std::unique_ptr<PartEditNominalRow> nominalRow_;
    std::unique_ptr<PartEditRatingRow> ratingRow_;

    Ticker slotReset_;
    Delay listDelay_;
    Delay groupPresetDelay_;
    Delay groupChangeDelay_;
    Delay valuePresetDelay_;
    Delay definitionsDelay_;
    // The presses and the openings, each in its turn.
    RequestLine requests_;

    // The openings in line, each with the part it will load.
    std::vector<std::shared_ptr<PartEditSelection>> openings_;
    // A save that has written, and when (SharedValues::nextMoment).
    struct Written {
        SaveData save;
        std::uint64_t at = 0;
    };
    // The saves written last, oldest first: each one pressed on the part as
    // the one before left it. A row listed before them, chosen later, is
    // loaded as they left it.
    std::vector<Written> written_;
    // The last of them still runs its request.
    bool writtenRunning_ = false;

    PartEditSelection part_;
    // The definitions the chosen group's look-up read, Par1 to Par10.
    std::array<QString, 10> chosenDefinitions_;
    // What the form showed at opening: the group selected for the part and
    // which parameters its definitions used.
    ListedGroup shownGroup_;
    std::array<bool, 10> shownInUse_{};
    int resetCounter_ = 0;
    int position_ = 0;
    bool groupChosen_ = false;
    bool preset_ = false;
};

}  // namespace velmora
