-- The seven tables of Korvane.mdb, each with one placeholder row.
-- Par1..Par10 of the part tables are REAL so that they divide as reals;
-- ID and Val are INTEGER so that they read back as "12", not "12.0".
CREATE TABLE Resistors (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE Capacitors (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE Diodes (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE Transistors (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE Chips (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE Others (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT, Val INTEGER, Comment TEXT,
  Par1 REAL, Par2 REAL, Par3 REAL, Par4 REAL, Par5 REAL, Par6 REAL, Par7 REAL, Par8 REAL, Par9 REAL, Par10 REAL);
CREATE TABLE GS (ID INTEGER PRIMARY KEY, Nam TEXT, UGR TEXT,
  Par1 TEXT, Par2 TEXT, Par3 TEXT, Par4 TEXT, Par5 TEXT, Par6 TEXT, Par7 TEXT, Par8 TEXT, Par9 TEXT, Par10 TEXT);

INSERT INTO Resistors VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Capacitors VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Diodes VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Transistors VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Chips VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO Others VALUES (1, '-', '-', 0, '-', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO GS VALUES (1, '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-');
