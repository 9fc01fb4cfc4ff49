// The texts of the message boxes, as the Windows-1252 bytes they are shown in.
// Every byte outside ASCII is written as an escape, so the compiled bytes do
// not depend on the encoding of this file or on the compiler's character set.
#ifndef UNINSTALL_MESSAGES_H
#define UNINSTALL_MESSAGES_H

// Stages 2 and 3: the log could not be found or read.
constexpr char kErrorText[] = "Programme non supprim\xE9";
constexpr char kErrorTitle[] = "Erreur !!!";

// Stage 4: %s is the program name.
constexpr char kConfirmFormat[] =
    "Etes-vous s\xFBr de supprimer compl\xE8tement %s et tous ses composants ?";
constexpr char kConfirmTitle[] = "Confirmez la suppression de fichier";

// Stage 5: the system refused access to the uninstall entry.
constexpr char kRightsText[] =
    "Ce programme a \xE9t\xE9 install\xE9 \xE0 partir d'un compte administrateur. "
    "Vous devez vous connecter \xE0 l'aide d'un compte ayant les m\xEAmes droits "
    "pour le d\xE9sinstaller.";
// The error box's title, the same array: one copy of its bytes in the image.
static constexpr const char (&kRightsTitle)[sizeof kErrorTitle] = kErrorTitle;

// Stage 9: %s is the install folder, without a trailing backslash.
constexpr char kLeftoverFormat[] =
    "Tous les fichiers associ\xE9s \xE0 ce programme n'ont pas pu \xEAtre supprim\xE9s. "
    "Consultez le dossier '%s' pour trouver la liste des fichiers ajout\xE9s "
    "apr\xE8s l'installation.";
constexpr char kLeftoverTitle[] = "Tous les fichiers n'ont pas \xE9t\xE9 supprim\xE9s";

// Stage 10.
constexpr char kClosingText[] = "Le programme a \xE9t\xE9 supprim\xE9.";
constexpr char kClosingTitle[] = "Programme supprim\xE9";

// Before the deletions, in a configured exe without languages: %s names the
// programs that hold files of ours open, or the program itself.
constexpr char kInUseFormat[] =
    "Des fichiers de ce programme sont en cours d'utilisation. Fermez %s, puis cliquez sur "
    "R\xE9" "essayer, ou cliquez sur Annuler pour conserver le programme.";
constexpr char kInUseTitle[] = "Fichiers en cours d'utilisation";

#endif  // UNINSTALL_MESSAGES_H
