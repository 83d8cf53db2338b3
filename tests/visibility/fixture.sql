-- Users, rights and groups that exercise the user-list and group-view queries.
-- Owners: SYST00000001 (everyone), teams F6UJ9A000001 "Sales East" and
-- F6UJ9A000002 "Support", and the users themselves.

INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U6UJ9A000001', 'asmith', 'Smith', 'Ann'),
  ('U6UJ9A000002', 'sanderson', 'Anderson', 'Smith'),
  ('U6UJ9A000003', 'ajones', 'Jones', 'Ann'),
  ('U6UJ9A000004', 'pobrien', 'O''Brien', 'Patrick'),
  ('U6UJ9A000005', 'avandyke', 'Van Dyke', 'Ann'),
  ('U6UJ9A000006', 'mdesouza', 'De Souza', 'Maria'),
  ('U6UJ9A000007', 'smith', 'Smith', NULL),
  ('U6UJ9A000008', 'ann', NULL, 'Ann'),
  ('U6UJ9A000009', 'nobody', NULL, NULL),
  ('U6UJ9A000010', 'tbrown1', 'Brown', 'Tom'),
  ('U6UJ9A000011', 'tbrown2', 'Brown', 'Tom'),
  ('U6UJ9A000012', 'nkeller', 'Keller', 'Nina'),
  ('U6UJ9A000013', 'lgarcia', 'Garcia', 'Luis'),
  ('U6UJ9A000014', 'pjackson', 'Jackson', 'Peter'),
  ('U6UJ9A000015', 'klab', 'Lab_Test', 'Kit'),
  ('U6UJ9A000016', 'llabrador', 'Labrador', 'Leo')
GO

-- Keller has no usersecurity row; Garcia's type is none of the seven.
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U6UJ9A000001', 'ASMITH', 'N'),
  ('U6UJ9A000002', 'SANDERSON', 'M'),
  ('U6UJ9A000003', 'AJONES', 'C'),
  ('U6UJ9A000004', 'POBRIEN', 'N'),
  ('U6UJ9A000005', 'AVANDYKE', 'P'),
  ('U6UJ9A000006', 'MDESOUZA', 'V'),
  ('U6UJ9A000007', 'SMITH', 'T'),
  ('U6UJ9A000008', 'ANN', 'R'),
  ('U6UJ9A000009', 'NOBODY', 'N'),
  ('U6UJ9A000010', 'TBROWN1', 'N'),
  ('U6UJ9A000011', 'TBROWN2', 'M'),
  ('U6UJ9A000013', 'LGARCIA', 'W'),
  ('U6UJ9A000014', 'PJACKSON', 'N'),
  ('U6UJ9A000015', 'KLAB', 'N'),
  ('U6UJ9A000016', 'LLABRADOR', 'N')
GO

-- Rows granting a user's own id or SYST00000001 are left out by the queries.
-- Jackson is granted tbrown1's own id.
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('U6UJ9A000001', 'F6UJ9A000001'),
  ('U6UJ9A000001', 'U6UJ9A000001'),
  ('U6UJ9A000001', 'SYST00000001'),
  ('U6UJ9A000003', 'F6UJ9A000001'),
  ('U6UJ9A000010', 'F6UJ9A000001'),
  ('U6UJ9A000010', 'U6UJ9A000010'),
  ('U6UJ9A000011', 'F6UJ9A000002'),
  ('U6UJ9A000002', 'F6UJ9A000002'),
  ('U6UJ9A000014', 'U6UJ9A000010')
GO

-- The teams' names; Support's is blank, so it is named by its id.
INSERT INTO sysdba.seccodes (seccodeid, seccodetype, seccodedesc) VALUES
  ('F6UJ9A000001', 'G', 'Sales East'),
  ('F6UJ9A000002', 'G', '  ')
GO

INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('PG0000000001', 8, 'Contact', 'All Contacts', 'SYST00000001', NULL, '2003-01-15T09:00:00'),
  ('PG0000000002', 8, 'Opportunity', 'Open Opportunities', 'SYST00000001', NULL, NULL),
  ('PG0000000003', 23, 'Contact', 'Contact Detail View', 'SYST00000001', NULL, '2003-01-15T09:00:00'),
  ('PG0000000004', 8, 'Opportunity', 'Unassigned Deals', 'U6UJ9A000009', NULL, '2005-06-01T00:00:00'),
  ('PG0000000005', 8, 'Account', 'East Accounts', 'F6UJ9A000001', NULL, '2004-02-05T14:03:09'),
  ('PG0000000006', 8, 'Contact', 'East Contacts', 'F6UJ9A000001', NULL, '2004-12-31T23:59:59'),
  ('PG0000000007', 8, 'Account', 'Key Accounts', 'U6UJ9A000003', NULL, '2004-03-01T08:30:00'),
  ('PG0000000008', 8, 'Ticket', 'Open Tickets', 'F6UJ9A000002', NULL, '2004-03-02T00:00:00'),
  ('PG0000000009', 8, 'Account', 'Key Accounts', 'U6UJ9A000001', 'PG0000000007', '2006-05-05T10:00:00'),
  ('PG0000000010', 8, 'Contact', 'Hot Leads', 'U6UJ9A000011', NULL, '2007-07-07T07:07:07'),
  ('PG0000000011', 8, 'Contact', 'Hot Leads', 'U6UJ9A000010', NULL, '2008-08-08T08:08:08'),
  ('PG0000000012', 8, 'Opportunity', 'Big Deals', 'U6UJ9A000010', NULL, '2009-01-01T12:00:00'),
  ('PG0000000013', 8, 'Opportunity', 'Big Deals', 'F6UJ9A000001', 'PG0000000012', NULL),
  ('PG0000000014', 8, 'Opportunity', 'Big Deals', 'U6UJ9A000011', 'PG0000000015', '2012-02-02T02:02:02'),
  ('PG0000000015', 8, 'Opportunity', 'Big Deals', 'U6UJ9A000014', NULL, '2003-03-03T03:03:03'),
  ('PG0000000016', NULL, 'Account', 'Legacy Accounts', 'U6UJ9A000005', NULL, '2002-02-02T00:00:00'),
  ('PG0000000017', 8, 'Contact', 'aardvark prospects', 'U6UJ9A000002', NULL, '2005-05-05T05:05:05'),
  ('PG0000000018', 8, 'Account', 'Madrid Accounts', 'U6UJ9A000013', NULL, '2006-06-06T06:06:06'),
  ('PG0000000019', 8, 'Contact', 'Nina''s Contacts', 'U6UJ9A000012', NULL, '2007-01-01T00:00:00'),
  ('PG0000000020', 8, 'Account', 'Retrievers', 'U6UJ9A000016', NULL, '2008-01-01T00:00:00'),
  ('PG0000000021', 8, 'Account', 'Lisbon Accounts', 'U6UJ9A000006', NULL, '2009-09-09T09:09:09'),
  ('PG0000000022', 8, 'account', 'Dublin accounts', 'U6UJ9A000004', NULL, '2010-01-01T00:00:00'),
  ('PG0000000023', 8, 'Account', 'Harbour Accounts', 'U6UJ9A000005', NULL, '2010-02-02T00:00:00'),
  ('PG0000000024', 8, 'Opportunity', 'Smith pipeline', 'U6UJ9A000007', NULL, '2010-10-10T10:10:10'),
  ('PG0000000025', 8, 'Contact', 'Ann''s Contacts', 'U6UJ9A000008', NULL, '2004-02-29T00:00:00'),
  ('PG0000000026', 8, 'Contact', 'Support Contacts', 'F6UJ9A000002', NULL, '2011-01-01T09:00:00'),
  ('PG0000000027', 5, 'Account', 'Saved lookup', 'U6UJ9A000001', NULL, '2011-02-02T00:00:00')
GO
