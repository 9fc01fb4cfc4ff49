"""What the Wine tests expect of the unconfigured exe, in one table: its
French texts as the Windows-1252 bytes it shows, and the registry keys and
values it removes, as `wine reg` names them (the 32-bit view)."""

ERROR_TITLE = b"Erreur !!!"
ERROR_TEXT = b"Programme non supprim\xe9"
CONFIRM_TITLE = b"Confirmez la suppression de fichier"
CONFIRM_TEXT = b"Etes-vous s\xfbr de supprimer compl\xe8tement %s et tous ses composants ?"
RIGHTS_TITLE = b"Erreur !!!"
RIGHTS_TEXT = (b"Ce programme a \xe9t\xe9 install\xe9 \xe0 partir d'un compte administrateur. "
               b"Vous devez vous connecter \xe0 l'aide d'un compte ayant les m\xeames droits "
               b"pour le d\xe9sinstaller.")
LEFTOVER_TITLE = b"Tous les fichiers n'ont pas \xe9t\xe9 supprim\xe9s"
LEFTOVER_TEXT = (b"Tous les fichiers associ\xe9s \xe0 ce programme n'ont pas pu \xeatre "
                 b"supprim\xe9s. Consultez le dossier '%s' pour trouver la liste des fichiers "
                 b"ajout\xe9s apr\xe8s l'installation.")
CLOSING_TITLE = b"Programme supprim\xe9"
CLOSING_TEXT = b"Le programme a \xe9t\xe9 supprim\xe9."

UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
VENDOR = "HKCU\\Software\\Quevarin"
PRODUCT = "HKCU\\Software\\Quevarin\\Brumalis"
ENTRY_VALUES = ("DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
                "Publisher", "VersionMajor", "VersionMinor")
SETTINGS_VALUES = ("Son", "Minutage", "Redimensionner")

# The exit codes of a configured exe.
EXIT_REMOVED = 0
EXIT_FILES_IN_USE = 32
EXIT_LEFTOVERS = 145
EXIT_ANSWERED_NO = 1602
EXIT_CANNOT_RUN = 1603
EXIT_RIGHTS_REFUSED = 1730

# install-log configure's English texts (--language en), as a configured
# exe's MessageBoxW shows them (text).
ENGLISH_CONFIRM_TITLE = "Confirm Uninstall"
ENGLISH_RIGHTS_TITLE = "Error"
ENGLISH_RIGHTS_TEXT = ("This program was installed from an administrator account. To uninstall "
                       "it, sign in with an account that has the same rights.")

# The NSIS include's message for an install folder outside Program Files
# that holds other files, then the end every stopped install's message has,
# in the installer's language ({folder} and {program_files} filled in).
INCLUDE_FOLDER_NOT_EMPTY = {
    "French": (
        "{folder} contient d\u00e9j\u00e0 d'autres fichiers et se trouve hors de {program_files}, "
        "o\u00f9 tout utilisateur peut modifier les fichiers d'un dossier : un utilisateur "
        "pourrait plus tard y r\u00e9\u00e9crire le journal d'installation, et le "
        "d\u00e9sinstalleur, lanc\u00e9 par un administrateur, supprimerait ce que cet "
        "utilisateur y a nomm\u00e9.\r\n\r\nChoisissez un dossier vide, ou un dossier qui "
        "n'existe pas encore.\r\n\r\nL'installation s'est arr\u00eat\u00e9e avant "
        "d'installer quoi que ce soit."),
    "German": (
        "{folder} enth\u00e4lt bereits andere Dateien und liegt au\u00dferhalb von "
        "{program_files}, wo jeder Benutzer die Dateien eines Ordners \u00e4ndern darf: Ein "
        "Benutzer k\u00f6nnte dort sp\u00e4ter das Installationsprotokoll umschreiben, und die "
        "Deinstallation durch einen Administrator w\u00fcrde l\u00f6schen, was dieser Benutzer "
        "hineingeschrieben hat.\r\n\r\nW\u00e4hlen Sie einen leeren Ordner oder einen, den es "
        "noch nicht gibt.\r\n\r\nDie Installation wurde abgebrochen, bevor etwas installiert "
        "wurde."),
}
