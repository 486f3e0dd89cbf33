#pragma once

#include <cstdint>
#include <string>

namespace borvik {

// The one error box of the program: caption, text, error icon, OK.
void ShowError(const std::string& Title, const std::string& Message);
// The one yes/no question: true only when answered Yes.
[[nodiscard]] bool Confirm(const std::string& Title, const std::string& Message);

// Shows (or re-labels) the "please wait" window and lets it be drawn; Max has no visible effect.
void InitializeProgresForm(const std::string& What, std::int64_t Max);
void HideProgresForm();

// The first-run data-location dialog: on OK sets the cabinet directory and the
// database path of the run and answers true; answers false when the user quits.
[[nodiscard]] bool SetupApp(const std::string& Cabinet);
// The data location offered at the first run: $HOME + "Borvik/Data/"; the empty text without HOME.
[[nodiscard]] std::string DefaultDataLocation();

// Asks for the start-up password, three tries at most; Pwd is the stored form.
[[nodiscard]] bool Login(const std::string& Pwd);

}  // namespace borvik
